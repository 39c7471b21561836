; Test ROM program: boot the mass storage card in slot BOOT_SLOT, as the boot
; scan would, by jumping to its slot ROM, with screen output through COUT1.

        .setcpu "6502"
        .import cout1

ch          = $24
csw         = $36
echo_count  = $0FFF

        .segment "PROGRAM"
reset:  cld
        ldx     #$FF
        txs
        lda     #0
        sta     ch
        sta     echo_count
        lda     #<cout1
        sta     csw
        lda     #>cout1
        sta     csw+1
        jmp     $C000 + BOOT_SLOT * $100

        .segment "VECTORS"
        .word   reset, reset, reset
