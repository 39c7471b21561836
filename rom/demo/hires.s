; 3: a high-resolution drawing on page 1, with four rows of text below: a
; frame and a fan of lines from the bottom corners.

        .include "demo.inc"

        .export hires_demo
        .import print_string, wait_key

X1      = $E0           ; line: from (X1, Y1) to (X2, Y2); x is 16 bits
Y1      = $E2
X2      = $E3
Y2      = $E5
DX      = $E6           ; |X2 - X1|, 16 bits
DY      = $E8           ; |Y2 - Y1|
ERR     = $E9           ; error term, 16 bits signed
XSTEP   = $EB           ; +1 or -1 (as $01 or $FF)
YSTEP   = $EC
STEPS   = $ED           ; points still to draw, 16 bits

DIV7    = $1D00         ; tables built before drawing
MOD7    = $1E00

        .code

hires_demo:
        jsr build_sevens
        jsr clear_page
        lda TXTCLR
        lda MIXSET
        lda HIRES
        lda LOWSCR
        jsr HOME                    ; text window: the four rows below
        lda #20
        sta WNDTOP
        jsr HOME
        ldx #<hires_text
        ldy #>hires_text
        jsr print_string
        ldx #0                      ; the frame
@frame: jsr load_line
        jsr draw_line
        inx
        cpx #4
        bne @frame
        lda #0                      ; the fans: from each bottom corner to
        sta COUNT                   ; points along the top edge
@fan:   lda #0
        sta X1
        sta X1 + 1
        lda #159
        sta Y1
        jsr fan_target
        jsr draw_line
        lda #<279
        sta X1
        lda #>279
        sta X1 + 1
        lda #159
        sta Y1
        jsr fan_target
        jsr draw_line
        inc COUNT
        lda COUNT
        cmp #15
        bne @fan
        jsr wait_key
        lda TXTSET
        lda LORES
        lda MIXCLR
        rts

; X2/Y2 := (COUNT * 20, 0)
fan_target:
        lda #0
        sta X2 + 1
        sta Y2
        lda COUNT
        asl a
        asl a                       ; * 4
        sta X2
        asl a
        asl a                       ; * 16
        clc
        adc X2
        sta X2                      ; * 20, at most 280
        bcc @done
        inc X2 + 1
@done:  rts

; The four sides of the frame, as X1 (16), Y1, X2 (16), Y2.
load_line:
        txa
        asl a
        asl a
        asl a
        tay
        lda frame_lines,y
        sta X1
        lda frame_lines + 1,y
        sta X1 + 1
        lda frame_lines + 2,y
        sta Y1
        lda frame_lines + 3,y
        sta X2
        lda frame_lines + 4,y
        sta X2 + 1
        lda frame_lines + 5,y
        sta Y2
        rts

frame_lines:
        .word 0
        .byte 0
        .word 279
        .byte 0, 0, 0
        .word 279
        .byte 0
        .word 279
        .byte 159, 0, 0
        .word 279
        .byte 159
        .word 0
        .byte 159, 0, 0
        .word 0
        .byte 159
        .word 0
        .byte 0, 0, 0

hires_text:
        .byte "HIGH RESOLUTION: 280 BY 192 DOTS, HERE", $8D
        .byte "WITH FOUR ROWS OF TEXT BELOW.", 0

clear_page:
        lda #$20
        sta HPTR + 1
        lda #0
        sta HPTR
        tay
@byte:  sta (HPTR),y
        iny
        bne @byte
        inc HPTR + 1
        ldx HPTR + 1
        cpx #$40
        bne @byte
        rts

; Draws from (X1, Y1) to (X2, Y2), both ends included: each step moves x or y
; or both, whichever keeps the error term nearest zero (Bresenham).
draw_line:
        txa
        pha
        lda #1                      ; XSTEP, DX
        sta XSTEP
        lda X2
        sec
        sbc X1
        sta DX
        lda X2 + 1
        sbc X1 + 1
        sta DX + 1
        bpl @dy
        lda #$FF
        sta XSTEP
        lda #0                      ; DX := -DX
        sec
        sbc DX
        sta DX
        lda #0
        sbc DX + 1
        sta DX + 1
@dy:    lda #1
        sta YSTEP
        lda Y2
        sec
        sbc Y1
        bcs @dypos
        eor #$FF
        adc #1
        ldy #$FF
        sty YSTEP
@dypos: sta DY
        ; STEPS := max(DX, DY) + 1; ERR := DX - DY
        lda DX
        sta STEPS
        lda DX + 1
        sta STEPS + 1
        bne @err
        lda DY
        cmp DX
        bcc @err
        sta STEPS
@err:   inc STEPS
        bne @errset
        inc STEPS + 1
@errset:
        lda DX
        sec
        sbc DY
        sta ERR
        lda DX + 1
        sbc #0
        sta ERR + 1
@point: jsr plot
        lda STEPS
        bne @dec
        dec STEPS + 1
@dec:   dec STEPS
        lda STEPS
        ora STEPS + 1
        beq @done
        ; e2 = 2 * ERR; if e2 >= -DY: ERR -= DY, x += XSTEP
        ;                if e2 <= DX:  ERR += DX, y += YSTEP
        lda ERR
        asl a
        sta COUNT2
        lda ERR + 1
        rol a
        pha                         ; e2 high byte, low in COUNT2
        lda COUNT2                  ; e2 + DY negative: x stays
        clc
        adc DY
        pla
        pha
        adc #0
        bmi @noxstep
@xstep: lda ERR
        sec
        sbc DY
        sta ERR
        lda ERR + 1
        sbc #0
        sta ERR + 1
        lda XSTEP
        bmi @left
        inc X1
        bne @noxstep
        inc X1 + 1
        jmp @noxstep
@left:  lda X1
        bne @leftlow
        dec X1 + 1
@leftlow:
        dec X1
@noxstep:
        lda COUNT2                  ; e2 - DX above zero: y stays
        sec
        sbc DX
        tay
        pla
        sbc DX + 1
        bmi @ystep
        bne @point
        cpy #0
        bne @point
@ystep:
        lda ERR
        clc
        adc DX
        sta ERR
        lda ERR + 1
        adc DX + 1
        sta ERR + 1
        lda Y1
        clc
        adc YSTEP
        sta Y1
        jmp @point
@done:  pla
        tax
        rts

; Sets the dot at (X1, Y1) on page 1: line y starts at
; $2000 + $400 * (y mod 8) + $80 * ((y div 8) mod 8) + 40 * (y div 64);
; the dot is bit (x mod 7) of byte x div 7.
plot:   lda Y1
        and #$07
        asl a
        asl a
        ora #$20
        sta HPTR + 1
        lda Y1
        lsr a
        lsr a
        lsr a
        pha
        and #$07
        lsr a                       ; bit 0 of (y div 8) gives $80
        ror HPTR                    ; (HPTR's other bits are cleared below)
        ora HPTR + 1
        sta HPTR + 1
        lda HPTR
        and #$80
        sta HPTR
        pla
        lsr a
        lsr a
        lsr a                       ; y div 64: 0, 1 or 2
        tay
        lda HPTR
        clc
        adc forty_times,y
        sta HPTR
        ; x div 7 and x mod 7 from tables of 0-255; 256 is 36 * 7 + 4
        ldx X1
        lda X1 + 1
        beq @low
        txa
        clc
        adc #4
        tax
        lda #36
@low:   clc
        adc DIV7,x
        adc HPTR
        sta HPTR
        lda MOD7,x
        tax
        ldy #0
        lda (HPTR),y
        ora dot_bits,x
        sta (HPTR),y
        rts

; DIV7 and MOD7: n div 7 and n mod 7 for n = 0-255.
build_sevens:
        ldx #0
        ldy #0
        lda #0
@next:  sta DIV7,x
        pha
        tya
        sta MOD7,x
        pla
        iny
        cpy #7
        bne @same
        ldy #0
        clc
        adc #1
@same:  inx
        bne @next
        rts

forty_times:
        .byte 0, 40, 80
dot_bits:
        .byte $01, $02, $04, $08, $10, $20, $40
