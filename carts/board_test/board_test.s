! Board test cartridge: exercises the on-chip timer and divider, the serial EEPROM, the
! vertical-blank interrupt and its acknowledge, the input and region ports and SLEEP through
! the real bus. Results are left in work RAM at RES (offsets below) and in the EEPROM.
!
!   +0x00  0x42545354 ("BTST") once the set-up has finished
!   +0x04  vertical-blank interrupts taken
!   +0x08  timer overflow interrupts taken
!   +0x0C  DVDNT = -20 / DVSR = 7: quotient      +0x10  remainder
!   +0x14  0x1_00000005 / 16: quotient (64-bit division)
!   +0x18  DVCR after a division by zero         +0x34  the saturated quotient
!   +0x1C  input port, read in the last vertical-blank handler
!   +0x20  EEPROM and region port, read in the last vertical-blank handler
!   +0x24  EEPROM byte 0x10 read back through the serial protocol (written as 0xC3)
!   +0x28  busy answers polled after the EEPROM write
!   +0x2C  wake-ups from SLEEP
!   +0x30  address of the jump that stops the program (taken when Test is held)
!   +0x38  data-out right after the READ command (the dummy 0)
!   +0x3C  0xFFFFFFFF if an unexpected exception was taken
!   +0x40  sound chip timer A interrupts taken (line 12)
!
! The sound chip plays one FM note all along, so the frames carry sound.

    .equ RES,     0x06001000
    .equ STACK,   0x06100000

    .section .vectors,"ax"
    .long   start, STACK, start, STACK
    .rept   62              ! vectors 4-65
    .long   bad
    .endr
    .long   vblank          ! 66: external line 4
    .rept   3               ! 67-69
    .long   bad
    .endr
    .long   sound_timer     ! 70: external line 12
    .rept   9               ! 71-79
    .long   bad
    .endr
    .long   frt             ! 80: the timer's overflow vector (FOVV)
    .rept   47              ! 81-127
    .long   bad
    .endr

    .text
    .align  2

start:
    mov.l   k_res, r14

    ! Divider.
    mov.l   k_divu, r1
    mov     #7, r0
    mov.l   r0, @r1             ! DVSR = 7
    mov     #-20, r0
    mov.l   r0, @(4, r1)        ! DVDNT = -20
    mov.l   @(0x14, r1), r0     ! DVDNTL: quotient
    mov.l   r0, @(0x0C, r14)
    mov.l   @(0x10, r1), r0     ! DVDNTH: remainder
    mov.l   r0, @(0x10, r14)
    mov     #16, r0
    mov.l   r0, @r1             ! DVSR = 16
    mov     #1, r0
    mov.l   r0, @(0x10, r1)     ! DVDNTH = 1
    mov     #5, r0
    mov.l   r0, @(0x14, r1)     ! DVDNTL = 5
    mov.l   @(0x14, r1), r0
    mov.l   r0, @(0x14, r14)
    mov     #0, r0
    mov.l   r0, @r1             ! DVSR = 0
    mov     #5, r0
    mov.l   r0, @(4, r1)        ! DVDNT = 5: overflow
    mov.l   @(8, r1), r0
    mov.l   r0, @(0x18, r14)
    mov.l   @(4, r1), r0
    mov.l   r0, @(0x34, r14)

    ! EEPROM: EWEN, WRITE 0x10 = 0xC3, poll until ready, READ 0x10.
    mov.l   k_eeport, r5
    mov.l   k_cs, r6
    mov.l   k_clk, r7
    mov.l   k_dout, r12
    bsr     ee_select
    nop
    mov.l   k_ewen, r9
    bsr     ee_bits
    mov     #12, r8
    bsr     ee_deselect
    nop
    bsr     ee_select
    nop
    mov.l   k_write, r9
    bsr     ee_bits
    mov     #12, r8
    mov.l   k_data, r9
    bsr     ee_bits
    mov     #8, r8
    bsr     ee_deselect
    nop
    bsr     ee_select
    nop
    mov     #0, r10
poll:
    mov.l   @r5, r0
    tst     r12, r0
    bf      ready
    bra     poll
    add     #1, r10
ready:
    mov.l   r10, @(0x28, r14)
    bsr     ee_deselect
    nop
    bsr     ee_select
    nop
    mov.l   k_read, r9
    bsr     ee_bits
    mov     #12, r8
    mov.l   @r5, r0
    and     r12, r0
    mov.l   r0, @(0x38, r14)
    mov     #8, r13
    mov     #0, r9
readbit:
    bsr     ee_bit
    mov     #0, r4
    mov.l   @r5, r0
    shll2   r0
    shll    r0
    shll    r0                  ! T = data-out (bit 28)
    rotcl   r9
    dt      r13
    bf      readbit
    mov.l   r9, @(0x24, r14)
    bsr     ee_deselect
    nop

    ! Free-running timer at clock/8: the counter overflows every 65536 counts (524,288
    ! cycles), with an interrupt at level 8 through vector 0x50.
    mov.l   k_ipr, r2
    mov     #8, r0
    mov.b   r0, @(0, r2)        ! IPRB: FRT level 8
    mov     #0x50, r0
    mov.b   r0, @(8, r2)        ! VCRD upper byte: FOVV = 0x50
    mov.l   k_frt, r1
    mov     #0, r0
    mov.b   r0, @(6, r1)        ! TCR: clock/8
    mov.w   r0, @(2, r1)        ! FRC = 0
    mov.b   r0, @(1, r1)        ! FTCSR: no flags, no clearing on match A
    mov     #2, r0
    mov.b   r0, @(0, r1)        ! TIER: OVIE

    ! Sound chip: OPL3 and OPL4 modes, one sustained FM note on channel 0, timer A running
    ! with its interrupt.
    mov.l   k_sound, r3
    bsr     snd_wait
    nop
    mov     #5, r0
    mov.b   r0, @(2, r3)        ! bank 1 register 0x05
    bsr     snd_wait
    nop
    mov     #3, r0
    mov.b   r0, @(3, r3)        ! = 3
    mova    fm_table, r0
    mov     r0, r8
fm_next:
    mov.b   @r8+, r1
    extu.b  r1, r1
    mov.b   @r8+, r2
    tst     r1, r1              ! register 0 ends the table
    bt      fm_done
    bsr     fm_write
    nop
    bra     fm_next
    nop
fm_done:

    mov.l   k_magic, r0
    mov.l   r0, @r14
    mov     #0, r0
    ldc     r0, sr              ! interrupts on

main:
    sleep
    mov.l   @(0x2C, r14), r0
    add     #1, r0
    mov.l   r0, @(0x2C, r14)
    mov.l   k_inport, r1
    mov.l   @r1, r0
    tst     #0x20, r0           ! Service Mode (Test) held: bit 5 low
    bf      main
    mov.l   k_delay, r2         ! about 100,000 cycles into the frame
1:  dt      r2
    bf      1b
    mov.l   k_sound, r1
    mov.b   @r1, r0             ! a sound chip read brings the sound up to date
    mov.l   k_stop_here, r0
    mov.l   r0, @(0x30, r14)
    mov.l   k_nowhere, r1
stop_here:
    jmp     @r1
    nop

! Waits until the sound chip is not busy. r3 = the sound ports; uses r0.
snd_wait:
    mov.b   @r3, r0
    tst     #1, r0
    bf      snd_wait
    rts
    nop

! Writes r2 to FM register r1 of bank 0. r3 = the sound ports; uses r0.
fm_write:
    sts.l   pr, @-r15
    bsr     snd_wait
    nop
    mov     r1, r0
    mov.b   r0, @(0, r3)
    bsr     snd_wait
    nop
    mov     r2, r0
    mov.b   r0, @(1, r3)
    lds.l   @r15+, pr
    rts
    nop

! Sends one bit (r4 = 0 or 1) with chip select held: clock low, then clock high.
ee_bit:
    mov     r4, r0
    rotr    r0
    rotr    r0
    rotr    r0                  ! data-in is bit 29
    or      r6, r0
    mov.l   r0, @r5
    or      r7, r0
    rts
    mov.l   r0, @r5

! Sends the top r8 bits of r9, most significant first.
ee_bits:
    sts.l   pr, @-r15
1:  shll    r9
    bsr     ee_bit
    movt    r4
    dt      r8
    bf      1b
    lds.l   @r15+, pr
    rts
    nop

ee_select:
    mov     r6, r0
    rts
    mov.l   r0, @r5

ee_deselect:
    mov     #0, r0
    rts
    mov.l   r0, @r5

vblank:
    mov.l   r0, @-r15
    mov.l   r1, @-r15
    mov.l   @(4, r14), r0
    add     #1, r0
    mov.l   r0, @(4, r14)
    mov.l   k_ack, r1
    mov     #0, r0
    mov.l   r0, @r1             ! acknowledge: withdraws line 4
    mov.l   k_inport, r1
    mov.l   @r1, r0
    mov.l   r0, @(0x1C, r14)
    mov.l   @(4, r1), r0
    mov.l   r0, @(0x20, r14)
    mov.l   @r15+, r1
    mov.l   @r15+, r0
    rte
    nop

frt:
    mov.l   r0, @-r15
    mov.l   r1, @-r15
    mov.l   @(8, r14), r0
    add     #1, r0
    mov.l   r0, @(8, r14)
    mov.l   k_frt, r1
    mov     #0, r0
    mov.b   r0, @(1, r1)        ! FTCSR: clear the flags
    mov.l   @r15+, r1
    mov.l   @r15+, r0
    rte
    nop

sound_timer:
    sts.l   pr, @-r15
    mov.l   r0, @-r15
    mov.l   r1, @-r15
    mov.l   r2, @-r15
    mov.l   r3, @-r15
    mov     r14, r1
    add     #0x40, r1
    mov.l   @r1, r0
    add     #1, r0
    mov.l   r0, @r1
    mov.l   k_sound, r3
    mov     #4, r1
    mov     #-128, r2
    bsr     fm_write            ! register 0x04 = 0x80: clear the flags, the chip drops line 12
    nop
    mov.l   @r15+, r3
    mov.l   @r15+, r2
    mov.l   @r15+, r1
    mov.l   @r15+, r0
    lds.l   @r15+, pr
    rte
    nop

bad:
    mov     #-1, r0
    mov.l   r0, @(0x3C, r14)
    bra     bad
    nop

    .align  2
k_res:       .long RES
k_divu:      .long 0xFFFFFF00
k_eeport:    .long 0x03000004
k_cs:        .long 0x80000000
k_clk:       .long 0x40000000
k_dout:      .long 0x10000000
k_ewen:      .long 0x98000000   ! start, 00, 11xxxxxxx
k_write:     .long 0xA1000000   ! start, 01, address 0x010
k_data:      .long 0xC3000000
k_read:      .long 0xC1000000   ! start, 10, address 0x010
k_ipr:       .long 0xFFFFFE60
k_frt:       .long 0xFFFFFE10
k_magic:     .long 0x42545354
k_inport:    .long 0x03000000
k_sound:     .long 0x03100000
k_stop_here: .long stop_here
k_nowhere:   .long 0xFFFFFFFF
k_ack:       .long 0x0405FFDC
k_delay:     .long 25000

! FM register writes: register, value; ended by register 0.
    .align  2
fm_table:
    .byte   0x20, 0x21, 0x23, 0x21  ! sustained, multiple 1
    .byte   0x40, 0x1A, 0x43, 0x04  ! modulator level, carrier loud
    .byte   0x60, 0xF2, 0x63, 0xF2
    .byte   0x80, 0x24, 0x83, 0x24
    .byte   0xC0, 0x36              ! left and right, feedback 3
    .byte   0xA0, 0x44, 0xB0, 0x32  ! F-number 0x244, block 4, key on
    .byte   0x02, 0x80              ! timer A preset
    .byte   0x04, 0x80              ! clear the flags
    .byte   0x04, 0x21              ! timer B masked, timer A running
    .byte   0x00, 0x00
