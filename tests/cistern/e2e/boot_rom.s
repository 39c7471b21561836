; Test ROM program: boot the mass storage card in slot BOOT_SLOT, as the boot
; scan would, by jumping to its slot ROM.

        .setcpu "6502"

        .segment "PROGRAM"
reset:  cld
        ldx     #$FF
        txs
        jmp     $C000 + BOOT_SLOT * $100

        .segment "VECTORS"
        .word   reset, reset, reset
