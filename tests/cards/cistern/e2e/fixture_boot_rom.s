; Slot ROM of the boot test card in slot 4: the ID bytes of a boot device,
; then it marks that it was started ($C4 at $0FFC) and ends the run.

        .setcpu "6502"

started     = $0FFC
done        = $0FFD

        .segment "SLOTROM"
        ldx     #$20            ; $C401 = $20, $C403 = $00, $C405 = $03
        ldy     #$00
        ldx     #$03
        lda     #$C4
        sta     started
        lda     #$A5
        sta     done
halt:   jmp     halt
