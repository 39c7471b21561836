; Keyboard input: RDKEY with its cursor, KEYIN behind the input hook, and
; GETLN, the line editor every command line is read with.

        .setcpu "6502"
        .include "machine.inc"

        .export rdkey, keyin, rdchar, getlnz, getln, getln1
        .import crout, crout1, up, bs, advance, lf

        .segment "LOCODE"

; RDKEY: shows the cursor and reads a key through the input hook ($38).
; The hook gets the character that was under the cursor in A and puts it
; back when the key arrives.
rdkey:
.ifdef IIE
        bit RD80COL        ; the 80-column firmware shows its own cursor
        bmi @hook
.endif
        ldy CH
        lda (BASL),y
        pha
        and #$3F                ; the same character, flashing
        ora #$40
        sta (BASL),y
        pla
@hook:  jmp (KSWL)

; KEYIN: waits for a key, counting RNDL/RNDH up meanwhile; restores the
; screen byte A at the cursor (Y = CH) and returns the key with bit 7 set.
keyin:
        pha
@wait:  inc RNDL
        bne @poll
        inc RNDH
@poll:  bit KBD
        bpl @wait
        pla
.ifdef IIE
        bit RD80COL
        bmi @take
.endif
        sta (BASL),y
@take:  lda KBD
        bit KBDSTRB
        rts

; RDCHAR: one key for the line editor. ESC starts cursor moves: I, J, K and
; M (or the arrow keys) move the cursor up, left, right and down, until
; another key ends them (that key is dropped). The right arrow then copies
; the character under the cursor into the line.
rdchar: jsr rdkey
        cmp #K_ESC
        bne @done
.ifdef IIE
        bit RD80COL             ; not on the 80-column screen
        bmi @done
.endif
@move:  jsr rdkey
        and #$DF                ; letters in either case
        cmp #'I' & $DF
        beq @up
        cmp #K_UP & $DF
        beq @up
        cmp #'J' & $DF
        beq @left
        cmp #K_BS & $DF
        beq @left
        cmp #'K' & $DF
        beq @right
        cmp #K_RIGHT & $DF
        beq @right
        cmp #'M' & $DF
        beq @down
        cmp #K_LF & $DF
        beq @down
        jmp rdchar
@up:    jsr up
        jmp @move
@left:  jsr bs
        jmp @move
@right: jsr advance
        jmp @move
@down:  jsr lf
        jmp @move
@done:  rts

; GETLNZ: a new line first. GETLN: the prompt in PROMPT first. GETLN1: no
; prompt. The line goes to IN ($0200) with bit 7 set on every character and
; a carriage return at its end; X is its length. The left arrow steps back,
; Ctrl-X cancels the line, the right arrow copies the character under the
; cursor.
getlnz: jsr crout
getln:  lda PROMPT
        jsr COUT
getln1: ldx #0
@key:   jsr rdchar
        cmp #K_BS
        beq @back
        cmp #K_CANCEL
        beq @cancel
        cmp #K_RIGHT
        bne @store
        jsr screen_char
@store: sta IN,x
        cmp #K_CR
        beq @done
        jsr COUT
        inx
        bne @key
@cancel:
        lda #'\' | $80          ; the line is dropped; start again
        jsr COUT
        jsr crout
        jmp getln
@back:  txa
        beq @key                ; nothing typed yet
        dex
        lda #K_BS
        jsr COUT
        jmp @key
@done:  jsr crout1
        rts

; The character under the cursor, as it would have been typed.
screen_char:
        ldy CH
.ifdef IIE
        lda #K_SPACE            ; 80-column memory is not ours to read here
        bit RD80COL
        bmi @done
.endif
        lda (BASL),y
        bmi @done               ; normal characters are stored as typed
        and #$3F                ; inverse or flashing: back to the code
        cmp #$20
        bcs @sym
        ora #$40
@sym:   ora #$80
@done:  rts
