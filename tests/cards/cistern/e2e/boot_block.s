; Block 0 of the test image: loaded to $0800 by the card's boot code and
; entered at $0801 with X = slot*16. It calls the card's ProDOS driver
; ($Cs00 + the byte at $CsFF) and keeps, for each call, the carry, A, X and
; Y at $0F10 + 4*n.

        .setcpu "6502"

command     = $42
unit        = $43
buffer      = $44
block       = $46
entry_x     = $0F00
save_a      = $0F01
save_x      = $0F02
save_y      = $0F03
mirrored    = $0F04         ; the other slot's drive 1 that this card answers
not_ours    = $0F05         ; a slot it does not answer
driver      = $0F06         ; the driver's address
pointer     = $06
count       = $0F0F
results     = $0F10
done        = $0FFD

        .segment "BLOCK"
        .byte   $01
        stx     entry_x
        txa                     ; the driver's page: $Cs
        lsr     a
        lsr     a
        lsr     a
        lsr     a
        ora     #$C0
        sta     driver+1
        sta     pointer+1
        lda     #$FF
        sta     pointer
        ldy     #0
        lda     (pointer),y
        sta     driver
        lda     #$10            ; slot 5 answers for slot 1, slot 6 for slot 2
        ldy     #$20
        cpx     #$50
        beq     have_units
        lda     #$20
        ldy     #$10
have_units:
        sta     mirrored
        sty     not_ours
        lda     #0
        sta     count

        lda     #0              ; STATUS of drive 1
        ldx     entry_x
        jsr     call
        lda     #$00            ; READ block 1 to $3000
        sta     buffer
        lda     #$30
        sta     buffer+1
        lda     #1
        sta     block
        lda     #0
        sta     block+1
        lda     #1
        ldx     entry_x
        jsr     call
        lda     #2              ; WRITE it back as block 2
        sta     block
        lda     #2
        ldx     entry_x
        jsr     call
        lda     #0              ; STATUS of the mirrored slot: unit 2
        ldx     mirrored
        jsr     call
        lda     #1              ; READ there: no image
        ldx     mirrored
        jsr     call
        lda     #0              ; STATUS of a slot that is not ours
        ldx     not_ours
        jsr     call
        lda     entry_x         ; drive 2, an image that reads zeros
        ora     #$80
        tax
        lda     #1
        jsr     call
        lda     entry_x         ; WRITE there: the device is full
        ora     #$80
        tax
        lda     #2
        jsr     call
        lda     #100            ; READ past the end of the image
        sta     block
        lda     #1
        ldx     entry_x
        jsr     call
        lda     #0              ; READ block 0 into the card's own registers:
        sta     block           ; its first byte, $01, is a READ command
        lda     #$80
        clc
        adc     entry_x
        sta     buffer
        lda     #$C0
        sta     buffer+1
        lda     #1
        ldx     entry_x
        jsr     call
        lda     #$A5
        sta     done
halt:   jmp     halt

; A = command, X = unit number; the driver's results go to the next slot.
call:   sta     command
        stx     unit
        ldx     #$EE            ; so that STATUS alone changes X and Y
        ldy     #$EE
        jsr     call_driver
        sta     save_a
        stx     save_x
        sty     save_y
        php
        pla
        and     #$01
        ldx     count
        sta     results,x
        lda     save_a
        sta     results+1,x
        lda     save_x
        sta     results+2,x
        lda     save_y
        sta     results+3,x
        inx
        inx
        inx
        inx
        stx     count
        rts

call_driver:
        jmp     (driver)
