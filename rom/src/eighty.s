; The IIe's 80-column firmware: PR#3 (a call of $C300) hands the screen to
; it. Characters alternate between auxiliary memory (even columns) and main
; memory (odd columns) of text page 1, which 80STORE with PAGE2 selects.
;
; The $C300 page holds the entries; the work is done in $C800-$CFFF, which
; shows our ROM as soon as a $C3xx address has been read (the expansion ROM
; then belongs to slot 3), whatever INTCXROM says. This code never calls the
; ROM at $D000-$FFFF, which a language card may have covered with RAM.
;
; Entries (the bytes at $C305 and $C307 are the ones firmware is known by):
;   $C300  first call after PR#3: take over the screen, then print A
;   $C305  input hook: a key in A, with our own cursor
;   $C307  output hook: print A; Ctrl-L clears the screen, Ctrl-K to the end
;          of the screen, Ctrl-] to the end of the line, Ctrl-Q back to 40
;          columns.
;   $C30B  $01 $88 and the offsets of the init, read, write and status entries
;          of the generic firmware protocol (X and Y hold $Cn and $n0).
;   $C311  AUXMOVE and $C314 XFER, between main and auxiliary memory
;          (auxmove.s).
; The hook entries keep X and Y, the output entries A too; the protocol
; entries return X = 0 for success.

        .setcpu "6502"
        .include "machine.inc"

        .import auxmove, xfer

.macro at addr
        .assert * <= addr, error, "the $C3 page entries overlap"
        .res addr - *, $EA
.endmacro

        .segment "C3PAGE"
        .org $C300

        pha                     ; $C300
        jmp first_call
at $C305
        sec                     ; $C305: input
        bcs input_entry         ; its offset byte, $18, is CLC for an entry at $C307
        bcc output_entry        ; $C308: output
        .assert input_entry = $C320, error, "the byte at $C307 must be $18"
at $C30B                        ; the firmware protocol's signature: generic,
        .byte $01, $88          ; an 80-column card; then its four entries
        .byte <pascal_init, <pascal_read, <pascal_write, <pascal_status
at $C311
        jmp auxmove
at $C314
        jmp xfer
at $C320
input_entry:
        txa
        pha
        tya
        pha
        jsr read_key80
        sta KEY80
        pla
        tay
        pla
        tax
        lda KEY80
        rts

first_call:
        jsr take_screen
        pla
output_entry:
        sta CHAR80
        pha
        txa
        pha
        tya
        pha
        jsr write80
        pla
        tay
        pla
        tax
        pla
        rts

; The protocol's entries: X comes back 0 (no error).
pascal_init:
        jsr take_screen
        ldx #0
        rts
pascal_read:
        jsr read_key80
        ldx #0
        rts
pascal_write:
        sta CHAR80
        jsr write80
        ldx #0
        rts
pascal_status:                  ; A = 0: can write? A = 1: a key waiting?
        ldx #0
        cmp #1
        bcc @ready              ; output is always ready
        bne @bad
        bit KBD
        bmi @ready
        clc
        rts
@ready: sec
        rts
@bad:   ldx #3                  ; a request this device does not know
        rts

        .reloc
        .segment "EIGHTY"
        .org $C800

KEY80  = $067B          ; slot 3 screen holes: the key being returned,
CHAR80 = $06FB          ; the character being written

take_screen:
        sta SET80STORE
        sta SET80COL
        sta SETALTCHAR          ; lower case inverse instead of flashing
        bit LOWSCR
        lda #0
        sta WNDLFT
        sta WNDTOP
        lda #80
        sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #<C3_OUTPUT
        sta CSWL
        lda #>C3_OUTPUT
        sta CSWH
        lda #<C3_INPUT
        sta KSWL
        lda #>C3_INPUT
        sta KSWH
        jmp home80

; Prints CHAR80.
write80:
        lda CHAR80
        ora #$80
        cmp #K_SPACE
        bcc control80
        ldy INVFLG
        bmi @normal
        cmp #$E0                ; inverse: lower case keeps its case
        bcs @lower
        and #$3F
        bpl @normal
@lower: and #$7F
@normal:
        jsr put80
        inc CH
        lda CH
        cmp WNDWDTH
        bcs cr80
        rts

control80:
        cmp #K_CR
        beq cr80
        cmp #K_LF
        beq lf80
        cmp #K_BS
        beq bs80
        cmp #K_BELL
        beq bell80
        cmp #K_HOME
        beq home80
        cmp #K_CLREOP
        beq clreop80
        cmp #K_CLREOL
        beq clreol80
        cmp #K_QUIT80
        beq quit80
        rts

cr80:   lda #0
        sta CH
lf80:   inc CV
        lda CV
        cmp WNDBTM
        bcc @done
        dec CV
        jmp scroll80
@done:  rts

bs80:   dec CH
        bpl @done
        lda WNDWDTH
        sta CH
        dec CH
        lda WNDTOP
        cmp CV
        bcs @done
        dec CV
@done:  rts

bell80: ldy #80
@cycle: ldx #90
@spin:  dex
        bne @spin
        bit SPKR
        dey
        bne @cycle
        rts

home80: lda WNDTOP
        sta CV
        lda #0
        sta CH
clreop80:
        lda CV
        pha
        jsr clreol80
@row:   inc CV
        lda CV
        cmp WNDBTM
        bcs @done
        lda CH
        pha
        lda #0
        sta CH
        jsr clreol80
        pla
        sta CH
        jmp @row
@done:  pla
        sta CV
        rts

clreol80:
        ldy CH
@col:   cpy WNDWDTH
        bcs @done
        lda #K_SPACE
        jsr put_at
        iny
        bne @col
@done:  rts

; Back to 40 columns on a cleared screen, the hooks on the monitor's
; screen and keyboard routines.
quit80: lda #0
        sta CLR80COL
        sta CLR80STORE
        sta CLRALTCHAR
        sta WNDLFT
        sta WNDTOP
        sta CH
        sta CV
        lda #40
        sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #<$FDF0
        sta CSWL
        lda #>$FDF0
        sta CSWH
        lda #<$FD1B
        sta KSWL
        lda #>$FD1B
        sta KSWH
        lda #23                 ; blank the 40-column screen (not its holes,
@row:   pha                     ; where the cards keep their state)
        jsr row_base
        ldy #39
        lda #K_SPACE
@cell:  sta (BASL),y
        dey
        bpl @cell
        pla
        sec
        sbc #1
        bpl @row
        rts

scroll80:
        lda WNDTOP
@row:   pha
        jsr row_base
        lda BASL
        sta BAS2L
        lda BASH
        sta BAS2H
        pla
        clc
        adc #1
        cmp WNDBTM
        bcs @last
        pha
        jsr row_base
        ldy #39
@main:  lda (BASL),y
        sta (BAS2L),y
        dey
        bpl @main
        bit HISCR
        ldy #39
@aux:   lda (BASL),y
        sta (BAS2L),y
        dey
        bpl @aux
        bit LOWSCR
        pla
        jmp @row
@last:  lda CV
        pha
        lda CH
        pha
        lda WNDBTM
        sec
        sbc #1
        sta CV
        lda #0
        sta CH
        jsr clreol80
        pla
        sta CH
        pla
        sta CV
        rts

; put80: A at the cursor. put_at: A at column Y of the cursor row.
put80:  ldy CH
put_at: pha
        lda CV
        jsr row_base
        tya
        lsr a                   ; column / 2; an even column is auxiliary
        sty BAS2L
        tay
        pla
        bcs @main
        bit HISCR
        sta (BASL),y
        bit LOWSCR
        ldy BAS2L
        rts
@main:  sta (BASL),y
        ldy BAS2L
        rts

; The character at the cursor.
get80:  lda CV
        jsr row_base
        lda CH
        lsr a
        tay
        bcs @main
        bit HISCR
        lda (BASL),y
        bit LOWSCR
        rts
@main:  lda (BASL),y
        rts

; BASL/BASH: start of text row A.
row_base:
        pha
        lsr a
        and #$03
        ora #$04
        sta BASH
        pla
        pha
        and #$18
        sta BASL
        asl a
        asl a
        adc BASL
        sta BASL
        pla
        lsr a
        lda #0
        ror a
        ora BASL
        sta BASL
        rts

; A key, with an inverse copy of the character under the cursor shown
; while waiting.
read_key80:
        jsr get80
        pha
        eor #$80                ; normal <-> inverse of the same character
        cmp #$80
        bcs @show
        and #$3F
@show:  jsr put80
@wait:  inc RNDL
        bne @poll
        inc RNDH
@poll:  bit KBD
        bpl @wait
        pla
        jsr put80
        lda KBD
        bit KBDSTRB
        rts
