! Start-up of the compiler-path check under qemu-sh4eb (a Linux user-mode program): calls main,
! writes the `output` record (output_size bytes) to standard output and exits with main's
! result.
    .text
    .align 2
    .global _start
_start:
    mov.l .Lmain,r0
    jsr @r0
    nop
    mov r0,r8
    mov #4,r3           ! write(1, &output, output_size)
    mov #1,r4
    mov.l .Loutput,r5
    mov.l .Lsize,r6
    mov.l @r6,r6
    trapa #0x17
    mov #1,r3           ! exit(main's result)
    mov r8,r4
    trapa #0x17
    .align 2
.Lmain:   .long main
.Loutput: .long output
.Lsize:   .long output_size
