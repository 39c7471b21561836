; Test ROM program for the two cards that lay memory over $D000-$FFFF: the
; language card in slot 0 and the firmware card in slot 4. The checks run
; from RAM at $0300, since the cards take the ROM's own addresses away; the
; bytes they read are kept at $0F00.

        .setcpu "6502"

kept        = $0F00
done        = $0FFD

        .segment "PROGRAM"
reset:  cld
        ldx     #$FF
        txs
        ldx     #0
copy:   lda     __CHECKS_LOAD__,x
        sta     __CHECKS_RUN__,x
        inx
        cpx     #<__CHECKS_SIZE__
        bne     copy
        jmp     checks

        .import __CHECKS_LOAD__, __CHECKS_RUN__, __CHECKS_SIZE__

        .segment "CHECKS"
checks: lda     $C081           ; write RAM bank 2, read ROM
        lda     #$A9
        sta     $D000
        lda     $D000
        sta     kept            ; the ROM's byte
        lda     $C080           ; read RAM bank 2
        lda     $D000
        sta     kept+1          ; $A9
        lda     $C08B           ; read and write RAM bank 1
        lda     #$60
        sta     $D000
        lda     $D000
        sta     kept+2          ; $60
        lda     #$77
        sta     $F000
        lda     $C083           ; bank 2 again: $D000 as written first,
        lda     $D000
        sta     kept+3          ; $A9
        lda     $F000
        sta     kept+4          ; and the upper 8K shared: $77
        lda     $C08A           ; ROM again
        sta     $C0C0           ; the firmware card in
        lda     $E000
        sta     kept+5          ; the card's byte
        sta     $C0C1           ; and out
        lda     $E000
        sta     kept+6          ; the system ROM's
        lda     #$A5
        sta     done
halt:   jmp     halt

        .segment "VECTORS"
        .word   reset, reset, reset
