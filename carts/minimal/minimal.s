! The smallest cartridge: the power-on vectors (start, stack at the top of work RAM) and a
! loop that counts in the first work RAM word, so a test can see the program run.
    .section .vectors,"ax"
    .long start
    .long 0x06100000

    .text
    .align 2
start:
    mov.l .Lcounter,r1
    mov #0,r0
loop:
    add #1,r0
    bra loop
    mov.l r0,@r1

    .align 2
.Lcounter:
    .long 0x06000000
