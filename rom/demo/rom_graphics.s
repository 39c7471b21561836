; 7: a picture drawn by the ROM's own graphics routines, called at their
; standard addresses as any machine-language program calls them: a frame, a
; star of coloured lines and a row of houses from a shape table, turned and
; scaled. On a IIe the picture then goes into auxiliary memory through
; AUXMOVE, the page is cleared, and AUXMOVE brings the picture back.

        .include "demo.inc"

        .export rom_graphics_demo
        .import print_string, wait_key

; The ROM's graphics entries and their zero page.
HGR     = $F3E2
HCLR    = $F3F2
HPOSN   = $F411
HPLOT   = $F457
HLIN    = $F53A
DRAW    = $F601
SETHCOL = $F6EC
HSCALE  = $E7
AUXMOVE = $C311

; Shape vectors: a direction, with PLOT to draw a dot before the move.
UP      = 0
RIGHT   = 1
DOWN    = 2
LEFT    = 3
PLOT    = 4

; One shape byte of two vectors (the first in bits 0-2).
.macro vectors first, second
        .byte first | (second << 3)
.endmacro

CENTRE_X = 139
CENTRE_Y = 80
RAYS    = 16

        .code

rom_graphics_demo:
        sta CLR80STORE              ; page 1 as such, also after 80 columns
        jsr HGR
        lda #20                     ; the text window: the four rows below
        sta WNDTOP
        jsr HOME
        ldx #<intro_text
        ldy #>intro_text
        jsr print_string
        ldx #3                      ; a white frame
        jsr SETHCOL
        ldx #0
        ldy #0
        lda #0
        jsr HPLOT
        ldx #0
@frame: lda frame_x,x
        pha
        lda frame_y,x
        tay
        lda frame_xh,x
        stx COUNT
        tax
        pla
        jsr HLIN
        ldx COUNT
        inx
        cpx #4
        bne @frame
        lda #0                      ; the star: rays to points round the frame
        sta COUNT
@ray:   lda COUNT                   ; colours 1, 2, 3, 5, 6, 7 in turn
        and #$07
        tax
        lda ray_colour,x
        tax
        jsr SETHCOL
        ldx #CENTRE_X
        ldy #0
        lda #CENTRE_Y
        jsr HPOSN
        ldx COUNT
        lda ray_x,x
        pha
        lda ray_y,x
        tay
        lda ray_xh,x
        tax
        pla
        jsr HLIN
        inc COUNT
        lda COUNT
        cmp #RAYS
        bne @ray
        lda #0                      ; houses, a quarter turn more each time
        sta COUNT
@house: lda COUNT
        and #$03
        tax
        lda house_colour,x
        tax
        jsr SETHCOL
        lda COUNT
        lsr a
        lsr a
        clc
        adc #1
        sta HSCALE                  ; scales 1, 2, 3
        ldx COUNT
        lda house_x,x
        tax
        ldy #0
        lda #140
        jsr HPOSN
        lda COUNT
        asl a                       ; rotation 16 * count: a quarter per house
        asl a
        asl a
        asl a
        ldx #<house
        ldy #>house
        jsr DRAW
        inc COUNT
        lda COUNT
        cmp #HOUSES
        bne @house
        lda MACHINE_ID              ; the copy needs a IIe's auxiliary memory
        cmp #$06
        bne @done
        ldx #<copy_text
        ldy #>copy_text
        jsr print_string
        jsr RDKEY
        sec                         ; main to auxiliary
        jsr move_page
        jsr HCLR
        jsr HOME
        ldx #<back_text
        ldy #>back_text
        jsr print_string
        jsr RDKEY
        clc                         ; auxiliary to main
        jsr move_page
        jsr HOME
        ldx #<returned_text
        ldy #>returned_text
        jsr print_string
@done:  jsr wait_key
        lda TXTSET
        rts

; AUXMOVE of the whole page $2000-$3FFF, in the direction the carry gives.
move_page:
        lda #$00
        sta A1L
        sta A4L
        lda #$FF
        sta A2L
        lda #$20
        sta A1H
        sta A4H
        lda #$3F
        sta A2H
        jmp AUXMOVE

frame_x:  .byte <279, <279, 0, 0
frame_xh: .byte >279, >279, 0, 0
frame_y:  .byte 0, 159, 159, 0

; The rays end on the frame: eight along the top edge left to right, eight
; along the bottom edge right to left.
ray_x:  .repeat RAYS / 2, i
        .byte <(i * 39)
        .endrepeat
        .repeat RAYS / 2, i
        .byte <(279 - i * 39)
        .endrepeat
ray_xh: .repeat RAYS / 2, i
        .byte >(i * 39)
        .endrepeat
        .repeat RAYS / 2, i
        .byte >(279 - i * 39)
        .endrepeat
ray_y:  .res RAYS / 2, 0
        .res RAYS / 2, 159
ray_colour: .byte 1, 2, 3, 5, 6, 7, 1, 5

HOUSES = 12
house_x: .repeat HOUSES, i
        .byte 12 + i * 22
        .endrepeat
house_colour: .byte 3, 1, 6, 5

; A house with its door corner at the cursor: walls, a stepped roof, walls.
house:  vectors PLOT | RIGHT, PLOT | RIGHT
        vectors PLOT | RIGHT, PLOT | RIGHT
        vectors PLOT | UP, PLOT | UP
        vectors PLOT | UP, PLOT | UP
        vectors PLOT | LEFT, PLOT | UP
        vectors PLOT | LEFT, PLOT | UP
        vectors PLOT | LEFT, PLOT | DOWN
        vectors PLOT | LEFT, PLOT | DOWN
        vectors PLOT | DOWN, PLOT | DOWN
        vectors PLOT | DOWN, PLOT | DOWN
        .byte 0

intro_text:
        .byte "DRAWN BY THE ROM: HPLOT, HLIN AND DRAW", $8D
        .byte "WITH A SHAPE TABLE, TURNED AND SCALED.", 0
copy_text:
        .byte $8D, "A KEY COPIES IT TO AUXILIARY MEMORY.", 0
back_text:
        .byte "THE PICTURE IS IN AUXILIARY MEMORY NOW.", $8D
        .byte "A KEY BRINGS IT BACK (AUXMOVE).", 0
returned_text:
        .byte "BACK FROM AUXILIARY MEMORY.", 0
