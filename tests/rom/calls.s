; Calls ROM entry points from a script the test puts at $1000: entries of
; five bytes, the address (low, high), then A, X and Y. An address below
; $0100 instead stores A at that zero-page byte; address 0 ends the run.
; After each call A, X, Y and the flags are left at $10-$13.

        .setcpu "6502"

SCRIPT  = $1000
STOP    = $C0F1
PTR     = $08
TARGET  = $0A
AREG    = $0C
XREG    = $0D
YREG    = $0E
RESULT  = $10

        .segment "CODE"
        lda #<SCRIPT
        sta PTR
        lda #>SCRIPT
        sta PTR+1
next:   ldy #0
        lda (PTR),y
        sta TARGET
        iny
        lda (PTR),y
        sta TARGET+1
        iny
        lda (PTR),y
        sta AREG
        iny
        lda (PTR),y
        sta XREG
        iny
        lda (PTR),y
        sta YREG
        clc
        lda PTR
        adc #5
        sta PTR
        bcc @ptr
        inc PTR+1
@ptr:   lda TARGET+1
        bne @call
        ldx TARGET
        beq done
        lda AREG
        sta 0,x
        jmp next
@call:  jsr call
        php
        sta RESULT
        stx RESULT+1
        sty RESULT+2
        pla
        sta RESULT+3
        jmp next
call:   lda AREG
        ldx XREG
        ldy YREG
        jmp (TARGET)
done:   sta STOP
