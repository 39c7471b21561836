; Low-resolution graphics: 40 x 48 blocks, two to a text byte (the upper
; block in the low nibble).

        .setcpu "6502"
        .include "machine.inc"

        .export lr_plot, lr_hline, lr_vline, lr_clear, lr_gbascalc
        .export lr_nextcol, lr_setcol, lr_scrn

        .segment "LOCODE"

; GBASCALC: GBASL/GBASH at text row A (that is block row 2A).
lr_gbascalc:
        pha
        lsr a
        and #$03
        ora #$04
        sta GBASH
        pla
        pha
        and #$18
        sta GBASL
        asl a
        asl a
        adc GBASL
        sta GBASL
        pla
        lsr a
        lda #0
        ror a
        ora GBASL
        sta GBASL
        rts

; PLOT: block at column Y, row A in COLOR.
lr_plot:
        pha
        lsr a
        jsr lr_gbascalc
        pla
        jsr row_mask
plot_here:
        lda (GBASL),y           ; merge COLOR into the nibble MASK selects
        eor COLOR
        and MASK
        eor (GBASL),y
        sta (GBASL),y
        rts

; MASK := $0F for an even block row, $F0 for an odd one; A keeps the row.
row_mask:
        pha
        lsr a
        lda #$0F
        bcc @even
        lda #$F0
@even:  sta MASK
        pla
        rts

; HLINE: row A from column Y to column H2.
lr_hline:
        jsr lr_plot
@next:  cpy H2
        bcs @done
        iny
        jsr plot_here
        jmp @next
@done:  rts

; VLINE: column Y from row A down to row V2.
lr_vline:
@next:  pha
        jsr lr_plot
        pla
        cmp V2
        bcs @done
        adc #1
        bne @next
@done:  rts

; Clears block rows 0 to Y (Y odd) to black.
lr_clear:
        tya
        lsr a
@row:   pha
        jsr lr_gbascalc
        lda #0
        ldy #39
@col:   sta (GBASL),y
        dey
        bpl @col
        pla
        sec
        sbc #1
        bpl @row
        rts

; SETCOL: COLOR := colour A (0-15) in both nibbles.
lr_setcol:
        and #$0F
        sta COLOR
        asl a
        asl a
        asl a
        asl a
        ora COLOR
        sta COLOR
        rts

; NEXTCOL: three colours on.
lr_nextcol:
        lda COLOR
        clc
        adc #3
        jmp lr_setcol

; SCRN: the colour of the block at column Y, row A.
lr_scrn:
        pha
        lsr a
        jsr lr_gbascalc
        pla
        lsr a
        lda (GBASL),y
        bcc @upper
        lsr a
        lsr a
        lsr a
        lsr a
@upper: and #$0F
        rts
