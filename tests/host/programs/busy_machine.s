; A busy machine for the save-state tests. It fills memory, calls a
; subroutine, reads and writes the card in slot 2 and takes an IRQ that the
; card raises every 4 rounds of 32 bytes. Each round depends on the one before, so a
; restored machine that differs in one byte, register or cycle drifts away
; from the machine that was saved. Only instructions both processors know.

CARD_IRQ     = $C0A0    ; slot 2 register 0: hold (nonzero) or let go of IRQ
CARD_COUNTER = $C0A5    ; slot 2 register 5: a counter that counts on when read
TEXT_PAGE    = $0400
HIRES_PAGE   = $2000
MIXED        = $0300
round        = $00
irqs         = $01

        .segment "PROGRAM"
reset:  cld
        ldx #$FF
        txs
        lda #0
        sta round
        sta irqs
        cli
next_round:
        ldy #0
fill:   tya
        clc
        adc round
        sta TEXT_PAGE,y
        sta HIRES_PAGE,y
        jsr mix
        iny
        cpy #32
        bne fill
        inc round
        lda round
        and #$03
        bne next_round
        lda #1
        sta CARD_IRQ            ; the handler lets go of it
        jmp next_round

; The card's counter mixed with the text page, into MIXED.
mix:    lda CARD_COUNTER
        eor TEXT_PAGE,y
        sta MIXED,y
        rts

irq:    pha
        lda #0
        sta CARD_IRQ
        inc irqs
        pla
        rti

nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, irq
