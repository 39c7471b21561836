; The graphics entries that machine-language programs call in the BASIC
; part of the ROM, each at its standard address: GR and TEXT, and the
; high-resolution package (HGR, HGR2, HCLR, BKGND, HPOSN, HPLOT, HLIN, HFIND,
; DRAW, XDRAW, SETHCOL and the colour table at $F6F6).
;
; The package keeps its cursor in the zero page where programs look for it:
; the dot's position in HGRX/HGRY, the row's base address in GBASL/GBASH,
; the byte in the row in HNDX and the dot's bit in HMASK. Bit 7 of HMASK is
; always set, so a dot also takes the palette bit of its colour, as on the
; real machine (a dot of another palette recolours its byte's neighbours).
;
; Colours are bytes of seven dots plus the palette bit. A colour of
; alternating dots ($2A, $55, $AA, $D5) is given for even byte columns; in
; odd columns it is inverted in its seven dot bits, so that the alternation
; runs on across the byte boundary (seven dots per byte). Dots off the screen
; (x 280 or more, y 192 or more) are not drawn, and the cursor can come back
; from there.

        .setcpu "6502"
        .include "machine.inc"

        .import setgr, settxt

; The package's zero page, at the documented addresses.
SHAPEL  = $1A           ; DRAW: the shape byte; BKGND: the byte being filled
SHAPEH  = $1B
HCOLOR1 = $1C           ; the colour as it falls in the cursor's byte column
COUNTH  = $1D           ; HLIN: steps still to go (high byte, low in SHAPEL)
HGRX    = $E0           ; the cursor: x (16 bits) and y
HGRY    = $E2
HGRCOLOR = $E4          ; the colour chosen by SETHCOL
HNDX    = $E5           ; the cursor's byte in the row
HPAG    = $E6           ; $20 or $40: the page drawn on
HSCALE  = $E7           ; DRAW: each vector this many times (0 = 256)
HCOUNT  = $EA           ; DRAW: dots drawn where one was already on
HMASK   = $30           ; the cursor's dot bit, with bit 7

; Scratch of HLIN and DRAW.
DXL     = $D0           ; HLIN: |dx|; DRAW: the rest of the shape byte
DXH     = $D1           ;         DRAW: the quarter turns
DY      = $D2           ; HLIN: |dy|; DRAW: repeats left of the vector
QDRNT   = $D3           ; HLIN: bit 7 leftwards, bit 6 upwards; DRAW: $FF for XDRAW
EL      = $D4           ; HLIN: the error term; DRAW: the vector
EH      = $D5

; The colour patterns: green lights the odd dots of an even byte, violet the
; even ones; bit 7 picks the other palette (orange and blue).
GREEN   = %00101010
VIOLET  = %01010101
WHITE   = %01111111
PALETTE = %10000000

        .segment "GRAPHICS"
        .org $F390

.macro at addr
        .assert * <= addr, error, "a graphics entry overlaps the code before it"
        .res addr - *, $00      ; BRK: a call into the gap is reported
.endmacro

at $F390                ; GR: low resolution, four text rows, page 1
        bit LOWSCR
        bit LORES
        jmp setgr
at $F399                ; TEXT: the text page
        bit LOWSCR
        jmp settxt

at $F3D8                ; HGR2: page 2, all graphics, cleared
        bit HISCR
        bit MIXCLR
        lda #$40
        bne hgr_page
at $F3E2                ; HGR: page 1 with four text rows, cleared
        bit LOWSCR
        bit MIXSET
        lda #$20
hgr_page:
        sta HPAG
        bit HIRES
        bit TXTCLR
        .assert * = $F3F2, error, "HGR must fall into HCLR"
at $F3F2                ; HCLR: the page in black
        lda #0
        sta HCOLOR1
        .assert * = $F3F6, error, "HCLR must fall into BKGND"
at $F3F6                ; BKGND: the page in HCOLOR1 (the last dot's colour)
        jmp background

; A: a colour as it shows in the next byte column (dots alternating across
; the boundary get their seven dot bits inverted). Left in HCOLOR1 too.
shift_colour:
        sta HCOLOR1
        asl a                   ; dot 5 onto dot 6: they differ in a pattern
        eor HCOLOR1
        and #$40
        beq @same
        lda #$7F
@same:  eor HCOLOR1
        sta HCOLOR1
        rts

at $F411                ; HPOSN: A = y, X/Y = x; Y comes back as HNDX
hposn:  sta HGRY
        stx HGRX
        sty HGRX+1
        jsr locate
        jmp dot_colour

; HCOLOR1 := the colour for the cursor's byte column; Y = HNDX.
dot_colour:
        lda HNDX
        tay
        lsr a
        lda HGRCOLOR
        bcc @even
        jmp shift_colour
@even:  sta HCOLOR1
        rts

; Carry set when the cursor is off the screen.
off_screen:
        lda HGRY
        cmp #192
        bcs @done
        lda HGRX
        cmp #<280
        lda HGRX+1
        sbc #>280
@done:  rts

; The dot at the cursor in the colour (nothing off the screen).
plot_dot:
        jsr off_screen
        bcs @off
        jsr dot_colour
        eor (GBASL),y
        and HMASK
        eor (GBASL),y
        sta (GBASL),y
@off:   rts

at $F457                ; HPLOT: HPOSN, then the dot
        jsr hposn
        jmp plot_dot

; The cursor from HGRX/HGRY: HNDX = x / 7, HMASK = the dot bit of x mod 7,
; GBASL/GBASH = the row. Uses A, X and COUNTH.
locate: lda HGRX
        sta HNDX
        lda HGRX+1
        sta COUNTH
        lda #0
        ldx #16
@bit:   asl HNDX                ; long division by 7, the quotient shifted in
        rol COUNTH
        rol a
        cmp #7
        bcc @next
        sbc #7
        inc HNDX
@next:  dex
        bne @bit
        tax
        lda #1
@mask:  dex
        bmi @got
        asl a
        bne @mask
@got:   ora #$80
        sta HMASK
; GBASL/GBASH := the start of row HGRY on page HPAG. Keeps X and Y.
; Rows go in threes of 40 bytes per 128; y bits 0-2 pick a 1K block, bits
; 3-5 the 128-byte group, bits 6-7 the third.
row_base:
        lda HGRY
        and #$C0
        lsr a
        lsr a
        lsr a
        sta GBASL
        asl a
        asl a
        adc GBASL               ; (y / 64) * 40
        sta GBASL
        lda HGRY
        and #$08
        beq @low
        lda #$80
        ora GBASL
        sta GBASL
@low:   lda HGRY
        lsr a
        lsr a
        lsr a
        lsr a
        and #$03
        sta GBASH
        lda HGRY
        and #$07
        asl a
        asl a
        ora GBASH
        ora HPAG
        sta GBASH
        rts

; One dot up, down, right or left: A = 0, 2, 1 or 3 (the shape directions).
step:   lsr a
        bcs step_across
        bne step_down
step_up:
        dec HGRY
        jmp row_base
step_down:
        inc HGRY
        jmp row_base
step_across:
        bne step_left
step_right:
        inc HGRX
        bne @bit
        inc HGRX+1
@bit:   lda HMASK
        and #$7F
        asl a
        bpl @same               ; still inside the byte
        inc HNDX
        lda #$01
@same:  ora #$80
        sta HMASK
        rts
step_left:
        lda HGRX
        bne @low
        dec HGRX+1
@low:   dec HGRX
        lda HMASK
        and #$7F
        lsr a
        bne @same
        dec HNDX
        lda #$40
@same:  ora #$80
        sta HMASK
        rts

; BKGND's fill: even byte columns get HCOLOR1, odd ones its shifted form.
background:
        lda HPAG
        sta SHAPEH
        ldy #0
        sty SHAPEL
        lda HCOLOR1
        jsr shift_colour
        tax                     ; X: the odd columns' colour
        jsr shift_colour        ; HCOLOR1: the even columns' again
@fill:  lda HCOLOR1
        sta (SHAPEL),y
        iny
        txa
        sta (SHAPEL),y
        iny
        bne @fill
        inc SHAPEH
        lda SHAPEH
        sec
        sbc HPAG
        cmp #$20
        bcc @fill
        rts

at $F53A                ; HLIN: a line from the cursor to A/X = x, Y = y
        sta DXL
        stx DXH
        sty DY
        jsr locate
        lda #0
        sta QDRNT
        sec                     ; dx = target x - x
        lda DXL
        sbc HGRX
        sta DXL
        lda DXH
        sbc HGRX+1
        sta DXH
        bcs @dy
        lda #0                  ; leftwards: |dx|
        sec
        sbc DXL
        sta DXL
        lda #0
        sbc DXH
        sta DXH
        lda #$80
        sta QDRNT
@dy:    lda DY                  ; dy = target y - y
        sec
        sbc HGRY
        bcs @down
        eor #$FF                ; upwards: |dy|
        adc #1
        pha
        lda QDRNT
        ora #$40
        sta QDRNT
        pla
@down:  sta DY
        jsr plot_dot            ; the first dot
        lda DXH
        bne @x_major
        lda DXL
        cmp DY
        bcs @x_major
        jmp y_major
@x_major:                       ; one dot per column, count = |dx|
        lda DXH                 ; the error starts at |dx| / 2
        sta COUNTH
        lsr a
        sta EH
        lda DXL
        sta SHAPEL
        ror a
        sta EL
        jmp x_count

at $F5CB                ; HFIND: the cursor's x and y into HGRX/HGRY; they
        rts             ; are kept there all along

at $F601                ; DRAW: X/Y = the shape, A = rotation
        stx SHAPEL
        sty SHAPEH
        ldx #0
        beq shape
; Shapes: each byte holds up to three vectors, from bit 0: two of three bits
; (bit 2: plot before moving; bits 0-1: up, right, down, left) and one of two
; (a move). A byte of 0 ends the shape; zero bits left in a byte are skipped.
; Rotation 16 turns a quarter clockwise; values between go to the nearest
; quarter. The scale repeats each vector.
shape:  stx QDRNT
        clc
        adc #8
        lsr a
        lsr a
        lsr a
        lsr a
        and #$03
        sta DXH
        lda #0
        sta HCOUNT
        jsr locate
@byte:  ldx #0
        lda (SHAPEL,x)
        beq @done
        sta DXL
        jsr vector
        lsr DXL
        lsr DXL
        lsr DXL
        lda DXL
        beq @next
        jsr vector
        lsr DXL
        lsr DXL
        lsr DXL
        lda DXL
        beq @next
        and #$03                ; the last vector never plots
        jsr vector
@next:  inc SHAPEL
        bne @byte
        inc SHAPEH
        bne @byte
@done:  rts

at $F65D                ; XDRAW: as DRAW, each dot drawn inverts the dot there
        stx SHAPEL
        sty SHAPEH
        ldx #$FF
        bne shape

; Shape bits 0-2 in A: scale times (a dot if bit 2) and a step.
vector: and #$07
        sta EL
        lda HSCALE
        sta DY
@again: lda EL
        and #$04
        beq @move
        jsr shape_dot
@move:  lda EL
        clc
        adc DXH
        and #$03
        jsr step
        dec DY
        bne @again
        rts

; A shape's dot: counted when one was already on, then drawn or inverted.
shape_dot:
        jsr off_screen
        bcs @off
        ldy HNDX
        lda HMASK
        and #$7F
        and (GBASL),y
        beq @free
        inc HCOUNT
@free:  bit QDRNT
        bmi @invert
        jmp plot_dot
@invert:
        lda HMASK
        and #$7F
        eor (GBASL),y
        sta (GBASL),y
@off:   rts

at $F6EC                ; SETHCOL: X = colour 0-7
        lda colours,x
        sta HGRCOLOR
        rts

at $F6F6
colours:
        .byte 0, GREEN, VIOLET, WHITE
        .byte PALETTE, PALETTE | GREEN, PALETTE | VIOLET, PALETTE | WHITE

; HLIN's steps along its axes, by the directions in QDRNT.
step_x: bit QDRNT
        bmi @left
        jmp step_right
@left:  jmp step_left
step_y: bit QDRNT
        bvs @up
        jmp step_down
@up:    jmp step_up

; HLIN, steeper than 45 degrees: one dot per row, count = |dy|.
y_major:
        lda DY
        sta SHAPEL
        lsr a
        sta EL
        lda #0
        sta EH
        sta COUNTH
@loop:  lda SHAPEL
        beq @done
        jsr step_y
        clc                     ; error += |dx|
        lda EL
        adc DXL
        sta EL
        lda EH
        adc DXH
        sta EH
        lda EL                  ; error >= |dy|: one column on
        cmp DY
        lda EH
        sbc #0
        bcc @plot
        sta EH
        lda EL
        sbc DY
        sta EL
        jsr step_x
@plot:  jsr plot_dot
        dec SHAPEL
        jmp @loop
@done:  rts

; HLIN, flatter than 45 degrees: one dot per column, count = |dx|.
x_count:
        lda SHAPEL              ; steps left?
        ora COUNTH
        beq @done
        jsr step_x
        clc                     ; error += |dy|
        lda EL
        adc DY
        sta EL
        bcc @cmp
        inc EH
@cmp:   lda EL                  ; error >= |dx|: one row on
        cmp DXL
        lda EH
        sbc DXH
        bcc @plot
        sta EH
        lda EL
        sbc DXL
        sta EL
        jsr step_y
@plot:  jsr plot_dot
        lda SHAPEL
        bne @low
        dec COUNTH
@low:   dec SHAPEL
        jmp x_count
@done:  rts
