! 32-bit division for C cartridges, in the calling convention GCC uses with -mdiv=call-div1:
! dividend in r4, divisor in r5, quotient in r0.
!   __udivsi3 may change r1, r4, T and PR and keeps every other register.
!   __sdivsi3 may change r1, r2, r3, T and PR and keeps every other register (r4, r5 too).
! Both are 32 steps of DIV1 over a 64-bit dividend whose upper half is zero; the signed one
! divides the magnitudes and negates the quotient when the signs differ. Division by zero
! gives an unspecified quotient, as C leaves it undefined.
    .text
    .align 2
    .global __udivsi3
__udivsi3:
    mov #0,r1
    div0u
    .rept 32
    rotcl r4
    div1 r5,r1
    .endr
    rotcl r4
    rts
    mov r4,r0

    .align 2
    .global __sdivsi3
__sdivsi3:
    mov r4,r2
    cmp/pz r2
    bt 1f
    neg r2,r2
1:  mov r5,r3
    cmp/pz r3
    bt 2f
    neg r3,r3
2:  mov #0,r1
    div0u
    .rept 32
    rotcl r2
    div1 r3,r1
    .endr
    rotcl r2
    mov r4,r0
    xor r5,r0
    cmp/pz r0
    bt 3f
    neg r2,r2
3:  rts
    mov r2,r0
