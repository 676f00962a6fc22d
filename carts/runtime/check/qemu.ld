/* The compiler-path check as a Linux user-mode program for qemu-sh4eb: code and data where the
   emulator's loader maps them, and the board's work RAM window mapped too, since cart code may
   use it. */
OUTPUT_FORMAT("elf32-sh")
OUTPUT_ARCH(sh)
ENTRY(_start)
SECTIONS
{
    . = 0x00400000;
    .text : { *(.text .text.*) *(.rodata .rodata.*) }
    . = ALIGN(0x1000);
    .data : { *(.data .data.*) }
    .bss : { *(.bss .bss.*) *(COMMON) }
    . = 0x06000000;
    .ram (NOLOAD) : { . = . + 0x100000; }
    /DISCARD/ : { *(.vectors) *(.comment) *(.note*) *(.eh_frame*) }
}
