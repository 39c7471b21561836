; 40-column text output: the character writer behind COUT1, the cursor,
; window, scrolling and clearing. In the IIe image the clearing routines hand
; over to the 80-column firmware while it drives the screen.

        .setcpu "6502"
        .include "machine.inc"

        .export cout1, vidout, advance, cr, lf, bs, up, vtabz, vtab, tabv
        .export bascalc, scroll, clreop, cleolz, clreol, home
        .export init, settxt, setgr, setwnd, inport, outport
        .export crout, crout1, prbyte, prhexz, prntax, prbl2, pra1, prerr
        .export bell, bell1, space
        .import lr_clear

        .segment "LOCODE"

; COUT1: writes A on the screen at the cursor; A, X and Y come back unchanged.
cout1:
        sty YSAV1
        pha
        jsr vidout
        pla
        ldy YSAV1
        rts

; VIDOUT: the writer itself; A and Y are not kept.
; Characters are taken with bit 7 set whatever they came with, so programs
; that print plain ASCII see the same letters.
vidout:
        ora #$80
        cmp #K_SPACE
        bcc control
        and INVFLG
        ldy CH
        sta (BASL),y
advance:
        inc CH
        lda CH
        cmp WNDWDTH
        bcs cr
        rts

control:
        cmp #K_CR
        beq cr
        cmp #K_LF
        beq lf
        cmp #K_BS
        beq bs
        cmp #K_BELL
        bne @none
        jmp bell1
@none:  rts                     ; other control characters show nothing

cr:     lda #0
        sta CH
lf:     inc CV
        lda CV
        cmp WNDBTM
        bcc vtabz
        dec CV
        jmp scroll

; BS: one column left, to the end of the line above at the left edge.
bs:     dec CH
        bpl bs_done
        lda WNDWDTH
        sta CH
        dec CH
up:     lda WNDTOP
        cmp CV
        bcs bs_done
        dec CV
vtab:   lda CV
; VTABZ: BASL/BASH at row A, column WNDLFT.
vtabz:  jsr bascalc
        lda WNDLFT
        clc
        adc BASL
        sta BASL
bs_done:
        rts

; TABV: cursor to row A.
tabv:   sta CV
        jmp vtabz

; BASCALC: base of text row A (0-23) in BASL/BASH. A row r starts at
; $400 + $80 * (r mod 8) + 40 * (r div 8).
bascalc:
        pha
        lsr a
        and #$03
        ora #$04
        sta BASH
        pla
        pha
        and #$18                ; 8 * (r div 8)
        sta BASL
        asl a
        asl a
        adc BASL                ; 40 * (r div 8)
        sta BASL
        pla
        lsr a                   ; an odd row adds $80
        lda #0
        ror a
        ora BASL
        sta BASL
        rts

; SCROLL: every window row moves up one, the bottom row is cleared.
scroll:
        lda WNDTOP
@row:   pha
        jsr vtabz
        lda BASL                ; this row receives the next one
        sta BAS2L
        lda BASH
        sta BAS2H
        pla
        clc
        adc #1
        cmp WNDBTM
        bcs @last
        pha
        jsr vtabz
        ldy WNDWDTH
        dey
@copy:  lda (BASL),y
        sta (BAS2L),y
        dey
        bpl @copy
        pla
        jmp @row
@last:  lda WNDBTM
        sec
        sbc #1
        jsr vtabz
        ldy #0
        jsr clear_line
        jmp vtab

; CLREOP: from the cursor to the end of the window.
clreop:
.ifdef IIE
        lda #K_CLREOP
        bit RD80COL
        bmi to_eighty
.endif
        ldy CH
        lda CV
@row:   pha
        jsr vtabz
        jsr clear_line
        ldy #0
        pla
        clc
        adc #1
        cmp WNDBTM
        bcc @row
        jmp vtab

; CLREOL: from the cursor to the end of the line; CLEOLZ from column Y.
clreol: ldy CH
cleolz:
.ifdef IIE
        lda #K_CLREOL
        bit RD80COL
        bmi to_eighty
.endif
clear_line:
        lda #K_SPACE
@col:   cpy WNDWDTH
        bcs @done
        sta (BASL),y
        iny
        bne @col
@done:  rts

; HOME: clears the window and puts the cursor at its top left.
home:
.ifdef IIE
        lda #K_HOME
        bit RD80COL
        bmi to_eighty
.endif
        lda WNDTOP
        sta CV
        lda #0
        sta CH
        jmp clreop

.ifdef IIE
; The 80-column firmware does its own clearing, asked by control code.
to_eighty:
        jmp C3_OUTPUT
.endif

; INIT: text, display page 1, the whole screen as the window.
init:   lda LOWSCR
        lda LORES
settxt: lda TXTSET
        lda #0
; SETWND: window from row A to the bottom, all 40 columns; cursor to the
; bottom row.
setwnd: sta WNDTOP
        lda #0
        sta WNDLFT
        lda #40
        sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #23
        jmp tabv

; SETGR: low-resolution graphics with four text rows below.
setgr:  lda TXTCLR
        lda MIXSET
        ldy #39
        jsr lr_clear
        lda #20
        jmp setwnd

; INPORT / OUTPORT: slot A becomes the input or output hook; slot 0 is the
; keyboard or the screen.
inport: and #$0F
        bne @card
        lda #<$FD1B
        sta KSWL
        lda #>$FD1B
        sta KSWH
        rts
@card:  ora #$C0
        sta KSWH
        lda #0
        sta KSWL
        rts

outport:
        and #$0F
        bne @card
.ifdef IIE
        bit RD80COL        ; PR#0 also ends 80 columns
        bpl @screen
        lda #K_QUIT80
        jsr C3_OUTPUT
@screen:
.endif
        lda #<$FDF0
        sta CSWL
        lda #>$FDF0
        sta CSWH
        rts
@card:  ora #$C0
        sta CSWH
        lda #0
        sta CSWL
        rts

; ---- Printing through COUT -------------------------------------------------

crout1: jsr clreol
crout:  lda #K_CR
        jmp COUT

; PRA1: new line, then A1 as an address and a dash.
pra1:   jsr crout
        lda A1H
        ldx A1L
; PRNTAX: A and X as four hex digits.
prntax: jsr prbyte
        txa
prbyte: pha
        lsr a
        lsr a
        lsr a
        lsr a
        jsr prhexz
        pla
prhexz: and #$0F
        cmp #10
        bcc @digit
        adc #'A' - '0' - 10 - 1 ; carry is set here
@digit: adc #'0' | $80
        jmp COUT

; PRBL2: X blanks.
prbl2:  jsr space
        dex
        bne prbl2
        rts

space:  lda #K_SPACE
        jmp COUT

; PRERR: "ERR" and the bell.
prerr:  lda #'E' | $80
        jsr COUT
        lda #'R' | $80
        jsr COUT
        jsr COUT
bell:   lda #K_BELL
        jmp COUT

; BELL1: a tenth of a second of a tone near 1 kHz on the speaker.
bell1:  tya
        pha
        ldy #100
@half:  lda #13
        jsr WAIT
        lda SPKR
        dey
        bne @half
        pla
        tay
        rts
