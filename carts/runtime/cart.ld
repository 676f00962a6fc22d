/* Memory layout of a test cartridge: code, constants and the initial values of .data in the
   program ROM from address 0 (the reset vectors first), .data and .bss in work RAM, the stack
   at the top of work RAM. The last 8 bytes of the ROM are taken by the packer's CRC patch. */
OUTPUT_FORMAT("elf32-sh")
OUTPUT_ARCH(sh)

MEMORY
{
    rom (rx)  : ORIGIN = 0x00000000, LENGTH = 0x000FFFF8
    ram (rwx) : ORIGIN = 0x06000000, LENGTH = 0x00100000
}

SECTIONS
{
    .text : {
        KEEP(*(.vectors))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom

    .data : {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > ram AT > rom
    __data_load = LOADADDR(.data);

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram

    __stack_top = ORIGIN(ram) + LENGTH(ram);

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu.attributes) }
}
