; The test machine's whole system ROM (II Plus size, $D000-$FFFF): shows a
; banner and how many times the machine was reset, then echoes every key to
; the third text row. Memory survives a reset, so the count goes up by one
; on each.
        .setcpu "6502"

KBD     = $C000         ; keyboard latch: bit 7 set while a key waits
KBDSTRB = $C010         ; clears the strobe
TXTSET  = $C051         ; text display
LINE0   = $0400         ; text rows 0, 1 and 2 of page 1
LINE1   = $0480
LINE2   = $0500
resets  = $0300         ; reset count, zero at power-on
cursor  = $0301         ; next column of the echo row
BLANK   = $A0           ; a normal space

        .segment "CODE"
reset:  cld
        ldx     #$FF
        txs
        bit     TXTSET
        inc     resets
        lda     #BLANK          ; clear the whole of text page 1
        ldx     #0
clear:  sta     $0400,x
        sta     $0500,x
        sta     $0600,x
        sta     $0700,x
        inx
        bne     clear
        ldx     #0
banner: lda     banner_text,x
        beq     count
        ora     #$80            ; normal characters
        sta     LINE0,x
        inx
        bne     banner
count:  ldx     #0
label:  lda     resets_text,x
        beq     digit
        ora     #$80
        sta     LINE1,x
        inx
        bne     label
digit:  lda     resets          ; one digit is enough for a test
        and     #$0F
        ora     #$B0
        sta     LINE1,x
        lda     #0
        sta     cursor
        bit     KBDSTRB
wait:   lda     KBD
        bpl     wait
        bit     KBDSTRB
        ldx     cursor
        sta     LINE2,x         ; the key as the latch gave it, bit 7 set
        inx
        cpx     #40
        bcc     next
        ldx     #0
next:   stx     cursor
        jmp     wait

banner_text:
        .byte   "HELLO FROM THE TEST ROM", 0
resets_text:
        .byte   "RESETS: ", 0

interrupt:
        rti

        .segment "VECTORS"
        .word   interrupt       ; NMI
        .word   reset           ; RESET
        .word   interrupt       ; IRQ/BRK
