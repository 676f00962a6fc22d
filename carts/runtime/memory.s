! Memory copy and fill for C cartridges: memcpy, memmove and memset with the C library's
! meaning (arguments in r4-r6, result in r0), and the block moves GCC calls for struct copies
! of word-aligned blocks: __movmemSI12_i4 copies 12 bytes from @r5 to @r4, __movmem_i4_even
! (r6 + 1) x 8 bytes and __movmem_i4_odd (r6 + 1) x 8 + 4 bytes. All may change r0-r7, T and
! PR, as a call may.
    .text
    .align 2
    .global memcpy
memcpy:
    mov r4,r0
    tst r6,r6
    bt 2f
1:  mov.b @r5+,r1
    mov.b r1,@r4
    dt r6
    bf/s 1b
    add #1,r4
2:  rts
    nop

    .align 2
    .global memmove
memmove:
    mov r4,r0
    tst r6,r6
    bt 3f
    cmp/hi r4,r5
    bt 2f
    ! destination above source: copy from the end down
    add r6,r4
    add r6,r5
1:  add #-1,r5
    mov.b @r5,r1
    add #-1,r4
    dt r6
    bf/s 1b
    mov.b r1,@r4
    rts
    nop
2:  mov.b @r5+,r1
    mov.b r1,@r4
    dt r6
    bf/s 2b
    add #1,r4
3:  rts
    nop

    .align 2
    .global memset
memset:
    mov r4,r0
    tst r6,r6
    bt 2f
1:  mov.b r5,@r4
    dt r6
    bf/s 1b
    add #1,r4
2:  rts
    nop

    .align 2
    .global __movmemSI12_i4
__movmemSI12_i4:
    mov.l @r5+,r0
    mov.l @r5+,r1
    mov.l @r5+,r2
    mov.l r0,@r4
    mov.l r1,@(4,r4)
    rts
    mov.l r2,@(8,r4)

! Both move (r6 + 1) double words; the odd entry one word more, first.
    .align 2
    .global __movmem_i4_odd
__movmem_i4_odd:
    mov.l @r5+,r0
    mov.l r0,@r4
    add #4,r4
    .global __movmem_i4_even
__movmem_i4_even:
    add #1,r6
1:  mov.l @r5+,r0
    mov.l @r5+,r1
    mov.l r0,@r4
    mov.l r1,@(4,r4)
    dt r6
    bf/s 1b
    add #8,r4
    rts
    nop
