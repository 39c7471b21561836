; Stands in for what a disk operating system leaves for a program it starts,
; and no more: HIMEM in $73/$74 and the warm-start jump at $03D0 (a program
; leaves through it). Started from the monitor at $03B0, it sets HIMEM and
; runs the program at $0803; the warm start stores $A5 at $03CF, which ends
; the test's run, and goes to the monitor.

        .setcpu "6502"

HIMEM   = $9600
DONE    = $03CF
MONZ    = $FF69
PROGRAM = $0803

        .segment "CODE"
        .org $03B0
        lda #<HIMEM
        sta $73
        lda #>HIMEM
        sta $74
        jmp PROGRAM
warm:   lda #$A5
        sta DONE
        jmp MONZ
        .res DONE - *, 0
        .byte 0
        .assert * = $03D0, error, "the warm start must be at $03D0"
        jmp warm
        jmp warm        ; $03D3: the cold start
