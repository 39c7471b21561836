; The IIe firmware's AUXMOVE and XFER on the real machine, started by the
; DOS stand-in at $0803. The test reads the results out of main and
; auxiliary memory afterwards:
;   main $2F00-$32FF: a pattern; aux $2F00-$32FF: $EE before the moves
;   1. main $2F80-$30FF to aux $2FC3 (across two page boundaries)
;   2. aux $2FC3-$3142 back to main $4000
;   3. aux $3000-$30FF to main $3040, over the pattern's own addresses
;   A, X and Y across each AUXMOVE: main $0300-$0308
;   4. XFER into a routine copied to aux $6000, with the auxiliary zero page
;      and stack; it keeps A, X, Y and the flags it got at aux $6100-$6103,
;      stores $77 at $F0 of its zero page, and goes back with XFER to main,
;      which keeps RAMRD and ALTZP as it finds them at main $0309/$030A.

        .setcpu "6502"
        .include "machine.inc"

AUXMOVE = $C311
XFER    = $C314
XFERL   = $03ED
PATTERN = $06           ; pointer while filling

        .segment "CODE"
        .org $0803

        lda #0                  ; main $2F00-$32FF: low byte * 3 + high byte
        sta PATTERN
        ldx #$2F
@main:  stx PATTERN+1
        ldy #0
@byte:  tya
        sta $FF
        asl a
        clc
        adc $FF
        clc
        adc PATTERN+1
        sta (PATTERN),y
        iny
        bne @byte
        inx
        cpx #$33
        bne @main
        sta WRAUXRAM            ; aux $2F00-$32FF: $EE
        ldx #$2F
@aux:   stx PATTERN+1
        ldy #0
        lda #$EE
@auxb:  sta (PATTERN),y
        iny
        bne @auxb
        inx
        cpx #$33
        bne @aux
        sta WRMAINRAM

        lda #$80                ; 1. main $2F80-$30FF -> aux $2FC3
        ldx #$2F
        ldy #$FF
        jsr set_a1
        lda #$30
        sta A2H
        lda #$C3
        sta A4L
        lda #$2F
        sta A4H
        lda #$11
        ldx #$22
        ldy #$33
        sec
        jsr AUXMOVE
        sta $0300
        stx $0301
        sty $0302

        lda #$C3                ; 2. aux $2FC3-$3142 -> main $4000
        ldx #$2F
        ldy #$42
        jsr set_a1
        lda #$31
        sta A2H
        lda #$00
        sta A4L
        lda #$40
        sta A4H
        lda #$44
        ldx #$55
        ldy #$66
        clc
        jsr AUXMOVE
        sta $0303
        stx $0304
        sty $0305

        lda #$00                ; 3. aux $3000-$30FF -> main $3040
        ldx #$30
        ldy #$FF
        jsr set_a1
        lda #$30
        sta A2H
        lda #$40
        sta A4L
        lda #$30
        sta A4H
        lda #$77
        ldx #$88
        ldy #$99
        clc
        jsr AUXMOVE
        sta $0306
        stx $0307
        sty $0308

        lda #<aux_image         ; 4. the routine into aux $6000, then XFER
        ldx #>aux_image
        ldy #<(aux_image_end - 1)
        jsr set_a1
        lda #>(aux_image_end - 1)
        sta A2H
        lda #$00
        sta A4L
        lda #$60
        sta A4H
        sec
        jsr AUXMOVE
        lda #$00
        sta XFERL
        lda #$60
        sta XFERL+1
        lda #$F0
        sta $F0                 ; main zero page: $F0 stays $F0
        lda #$5A
        ldx #$A5
        ldy #$3C
        bit overflow            ; V set: the auxiliary zero page
        sec                     ; C set: auxiliary memory
        jmp XFER

back:   lda RDRAMRD
        sta $0309
        lda RDALTZP
        sta $030A
        jmp $03D0

; A1 = X/A, A2 low = Y.
set_a1: sta A1L
        stx A1H
        sty A2L
        rts

overflow: .byte $40

aux_image:
        .org $6000
        php
        sta $6100
        stx $6101
        sty $6102
        pla
        sta $6103
        lda #$77
        sta $F0
        lda #<back              ; XFER reads its target in this memory
        sta XFERL
        lda #>back
        sta XFERL+1
        clc
        clv
        jmp XFER
        .reloc
aux_image_end:
