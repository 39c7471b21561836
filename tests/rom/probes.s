; Small programs that drive the monitor's entry points for the ROM tests.
; Loaded at $0800; the tests start them through the jump table at the top.
; Bytes stored at $C0F0 are captured by the test machine; a store to $C0F1
; ends the run.

        .setcpu "6502"

CAPTURE = $C0F0
STOP    = $C0F1
ARG     = $06           ; a byte the test puts in before the run
RESULT  = $07           ; a byte the program leaves for the test
CSWL    = $36
CSWH    = $37
KSWL    = $38
KSWH    = $39
INVFLG  = $32
COLOR   = $30
H2      = $2C
V2      = $2D

PLOT = $F800
HLINE = $F819
VLINE = $F828
CLRSCR = $F832
SETCOL = $F864
SCRN = $F871
INIT = $FB2F
HOME = $FC58
WAIT = $FCA8
RDKEY = $FD0C
GETLN = $FD6A
CROUT = $FD8E
PRBYTE = $FDDA
PRHEX = $FDE3
COUT = $FDED
COUT1 = $FDF0
SETINV = $FE80
SETNORM = $FE84
SETKBD = $FE89
SETVID = $FE93
PRNTAX = $F941

        .segment "CODE"
        jmp output_hook         ; $0800
        jmp line_input          ; $0803
        jmp timed_wait          ; $0806
        jmp screen_writer       ; $0809
        jmp scroll_lines        ; $080C
        jmp low_res             ; $080F
        jmp byte_printer        ; $0812
        jmp line_on_screen      ; $0815

; Characters go out through COUT and the hook reaches our capture routine.
output_hook:
        jsr INIT
        lda #<capture
        sta CSWL
        lda #>capture
        sta CSWH
        ldx #0
@text:  lda hello,x
        beq @hex
        jsr COUT
        inx
        bne @text
@hex:   lda #$3A
        jsr PRBYTE
        lda #$C5
        jsr PRBYTE
        lda #$A7
        jsr PRHEX
        lda #$12
        ldx #$EF
        jsr PRNTAX
        jsr CROUT
        sta STOP

hello:  .byte $C8, $C5, $CC, $CC, $CF, 0   ; "HELLO"

capture:
        sta CAPTURE
        rts

; GETLN with the prompt the test put in $33; the echo is captured and the
; line's length left in RESULT.
line_input:
        jsr INIT
        jsr SETKBD
        lda #<capture
        sta CSWL
        lda #>capture
        sta CSWH
        jsr GETLN
        stx RESULT
        sta STOP

; WAIT with A = ARG; the test measures the JSR from its own address to the
; next instruction's.
timed_wait:
        lda ARG
wait_call:
        jsr WAIT
wait_back:
        sta RESULT
        sta STOP

; Text on the screen through COUT1: normal, inverse, and a carriage return.
screen_writer:
        jsr SETNORM
        jsr INIT
        jsr SETVID
        jsr HOME
        lda #$C1                ; "A"
        jsr COUT
        jsr SETINV
        lda #$C2                ; "B", inverse
        jsr COUT
        jsr SETNORM
        lda #$8D
        jsr COUT
        lda #$C3                ; "C" on the next row
        jsr COUT
        sta STOP

; Thirty numbered lines: the window scrolls, leaving 7..29 and the cursor row.
scroll_lines:
        jsr SETNORM
        jsr INIT
        jsr SETVID
        jsr HOME
        lda #0
        sta RESULT
@line:  lda RESULT
        jsr PRBYTE
        jsr CROUT
        inc RESULT
        lda RESULT
        cmp #30
        bne @line
        sta STOP

; Low resolution: a block, a line across, a line down, and SCRN of a block.
low_res:
        jsr CLRSCR
        lda #9
        jsr SETCOL
        ldy #3                  ; block at column 3, row 4
        lda #4
        jsr PLOT
        lda #6
        jsr SETCOL
        lda #5                  ; row 10 from column 2 to 5
        sta H2
        ldy #2
        lda #10
        jsr HLINE
        lda #13                 ; column 20 from row 11 to 13
        sta V2
        ldy #20
        lda #11
        jsr VLINE
        ldy #3
        lda #4
        jsr SCRN
        sta RESULT
        sta STOP

; PRBYTE of ARG, captured.
byte_printer:
        lda #<capture
        sta CSWL
        lda #>capture
        sta CSWH
        lda ARG
        jsr PRBYTE
        sta STOP

; GETLN with the echo on the screen, so that the line editor can move over
; it; the line's length is left in RESULT.
line_on_screen:
        jsr SETNORM
        jsr INIT
        jsr SETVID
        jsr SETKBD
        jsr HOME
        jsr GETLN
        stx RESULT
        sta STOP
