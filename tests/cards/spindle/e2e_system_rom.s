; The smallest system ROM that boots the disk card in slot 6: at reset it
; clears the text screen, drives the head of drive 1 out to half-track 140,
; the farthest it goes, so that the card's ROM must bring it all the way
; back, and jumps into the card's ROM page. It also has the
; two monitor entry points that card firmware calls: the delay at $FCA8 and
; a plain RTS at $FF58.
        .setcpu "6502"

        .segment "CODE"
reset:
        cld
        ldx #$FF
        txs
        lda #$A0            ; blank
        ldy #0
clear:
        sta $0400,y
        sta $0500,y
        sta $0600,y
        sta $0700,y
        iny
        bne clear
        lda $C0EA           ; drive 1
step_out:
        iny                 ; the phase of the next half-track pulls the head there
        tya
        and #3
        asl a
        tax
        lda $C0E1,x
        lda $C0E0,x
        cpy #140
        bne step_out
        jmp $C600

halt:
        jmp halt

        .segment "WAIT"
; Waits about (26 + 27A + 5A^2) / 2 cycles; returns A = 0.
wait:
        sec
wait_outer:
        pha
wait_inner:
        sbc #1
        bne wait_inner
        pla
        sbc #1
        bne wait_outer
        rts

        .segment "IORTS"
iorts:
        rts

        .segment "VECTORS"
        .word halt          ; NMI
        .word reset         ; RESET
        .word halt          ; IRQ / BRK
