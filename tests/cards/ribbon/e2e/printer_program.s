; Test ROM program for the printer card in slot 1: output through the
; character hook as PR#1 sets it up, with the driver's commands. What the
; test reads afterwards: the printer file, the screen echo log that the
; stub COUT1 keeps at $1000, and the values kept at $0F00.

        .setcpu "6502"
        .import cout

ch          = $24
csw         = $36
echo_count  = $0FFF
kept        = $0F00         ; CH at chosen moments, then A, X, Y after a call
done        = $0FFD

        .segment "PROGRAM"
reset:  cld
        ldx     #$FF
        txs
        lda     #0
        sta     ch
        sta     echo_count
        sta     csw             ; PR#1
        lda     #$C1
        sta     csw+1

        ldx     #0
        jsr     print           ; "HELLO" with the driver's defaults
        lda     #10             ; HTAB 11: the printer gets spaces
        sta     ch
        jsr     print           ; "X"
        jsr     print           ; ^I K: line feeds off
        jsr     print           ; ^I 80N: width 80, echo off

        ; 74 characters: the printer is 6 from the end of its line.
        ldy     #74
fill:   lda     #'x'|$80
        jsr     cout
        dey
        bne     fill
        lda     ch
        sta     kept            ; 39 - 6
        lda     #'y'|$80
        jsr     cout
        lda     ch
        sta     kept+1          ; 39 - 5
        lda     #$8D
        jsr     cout
        lda     ch
        sta     kept+2          ; 0

        jsr     print           ; "AB"
        lda     #16             ; a comma: CH to the next 16-column field
        sta     ch
        jsr     print           ; "C"
        lda     #16             ; again, now that the printer is past 16
        sta     ch
        jsr     print           ; "D"
        jsr     print           ; ^I ! makes ^A the command character
        jsr     print           ; ^A I: echo and line feeds on; "ECHO"; ^A Return

        ; A, X and Y come back from the driver as they went in.
        lda     #'Z'|$80
        ldx     #$5A
        ldy     #$A5
        jsr     cout
        sta     kept+3
        stx     kept+4
        sty     kept+5

        lda     #$A5
        sta     done
halt:   jmp     halt

; Prints the next string of the table from X, up to its 0; X ends past it.
print:  lda     strings,x
        inx
        cmp     #0
        beq     printed
        ora     #$80
        jsr     cout
        jmp     print
printed:
        rts

strings:
        .byte   "HELLO", $0D, 0
        .byte   "X", $0D, 0
        .byte   $09, "KNO LF", $0D, 0
        .byte   $09, "80N", 0
        .byte   "AB", 0
        .byte   "C", 0
        .byte   "D", $0D, 0
        .byte   $09, "!", 0
        .byte   $01, "IECHO", $0D, $01, $0D, 0     ; a return ends a command

        .segment "VECTORS"
        .word   reset, reset, reset
