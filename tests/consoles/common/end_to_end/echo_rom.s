; A 12K system ROM for the consoles' end-to-end test: it shows a title on
; text row 0 and echoes every key it reads on row 2, the way a user sees a
; console work. A machine reset starts it over with a clean screen.

KBD      = $C000        ; keyboard latch, bit 7 set while a key waits
KBDSTRB  = $C010        ; any access clears the strobe
TXTSET   = $C051        ; display text
MIXCLR   = $C052        ; full screen
LOWSCR   = $C054        ; display page 1

ROW0     = $0400        ; text page 1, row 0
ROW2     = $0500        ; text page 1, row 2
COLUMNS  = 40

cursor   = $06          ; next column on row 2

        .segment "CODE"

reset:  cld
        ldx     #$FF
        txs
        bit     TXTSET
        bit     MIXCLR
        bit     LOWSCR

        ; Clear page 1 to spaces (normal video), holes included.
        lda     #$A0
        ldx     #0
clear:  sta     $0400,x
        sta     $0500,x
        sta     $0600,x
        sta     $0700,x
        inx
        bne     clear

        ldx     #0
title:  lda     message,x
        beq     ready
        ora     #$80            ; normal video
        sta     ROW0,x
        inx
        bne     title

ready:  lda     #0
        sta     cursor
        bit     KBDSTRB         ; a key from before the reset is not echoed

poll:   lda     KBD
        bpl     poll
        bit     KBDSTRB
        ldx     cursor
        cpx     #COLUMNS
        bcs     poll            ; row full: the key is read and dropped
        sta     ROW2,x          ; the latch byte has bit 7 set: normal video
        inc     cursor
        jmp     poll

message:
        .byte   "TESSARY CONSOLE TEST", 0

interrupt:
        rti

        .segment "VECTORS"
        .word   interrupt       ; NMI
        .word   reset           ; RESET
        .word   interrupt       ; IRQ/BRK
