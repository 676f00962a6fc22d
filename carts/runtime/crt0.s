! Start-up code of a C cartridge: the exception vector table at address 0 (power-on and
! manual reset both start at _start with the stack at the top of work RAM; every other vector
! stops the program), then the copy of .data into work RAM, the clearing of .bss and the call
! of main. When main returns, its result stays in r0 and the program jumps to 0xFFFFFFFF,
! which stops the board.
    .section .vectors,"ax"
    .global __vectors
__vectors:
    .long _start
    .long __stack_top
    .long _start
    .long __stack_top
    .rept 124
    .long __unhandled
    .endr

    .text
    .align 2
    .global _start
_start:
    mov.l .Ldata_load,r1
    mov.l .Ldata_start,r2
    mov.l .Ldata_end,r3
1:  cmp/hs r3,r2
    bt 2f
    mov.l @r1+,r0
    mov.l r0,@r2
    bra 1b
    add #4,r2
2:  mov.l .Lbss_start,r2
    mov.l .Lbss_end,r3
    mov #0,r0
3:  cmp/hs r3,r2
    bt 4f
    mov.l r0,@r2
    bra 3b
    add #4,r2
4:  mov.l .Lmain,r0
    jsr @r0
    nop
    mov #-1,r1
    jmp @r1
    nop

! An exception nobody handles stops the program the same way, with r0 = 0xDEADDEAD.
    .global __unhandled
__unhandled:
    mov.l .Ldead,r0
    mov #-1,r1
    jmp @r1
    nop

    .align 2
.Ldata_load:  .long __data_load
.Ldata_start: .long __data_start
.Ldata_end:   .long __data_end
.Lbss_start:  .long __bss_start
.Lbss_end:    .long __bss_end
.Lmain:       .long main
.Ldead:       .long 0xDEADDEAD
