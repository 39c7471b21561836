; Test ROM program for the sound card in slot 4: the first VIA's T1 runs
; free with a period of 4096 cycles and interrupts; the handler counts the
; interrupts while the program waits out a delay of known length, then
; masks them. What the test reads afterwards, at $0F00: the count (16 bits),
; and how many interrupts came while they were masked (must stay 0).

        .setcpu "6502"

t1_low      = $C404         ; read: counter low, acknowledges T1
t1_high     = $C405         ; write: starts T1 from the latches
t1_latch_lo = $C406
acr         = $C40B
ier         = $C40E
count       = $0F00
masked      = $0F02
mask_count  = $0F03         ; the count when the program masked interrupts
done        = $0FFD
period      = 4096          ; cycles between interrupts: the value written + 2

        .segment "PROGRAM"
reset:  cld
        sei
        ldx     #$FF
        txs
        lda     #0
        sta     count
        sta     count+1
        sta     masked
        lda     #$7F            ; every interrupt source off
        sta     ier
        lda     #$40            ; T1 free-running
        sta     acr
        lda     #<(period - 2)
        sta     t1_latch_lo
        lda     #>(period - 2)
        sta     t1_high
        lda     #$C0            ; T1 interrupts on
        sta     ier
        cli

        ; 256 * (256 * 5 - 1 + 5) - 1 = 328703 cycles of waiting, not
        ; counting the cycles the interrupts take.
        ldy     #0
outer:  ldx     #0
inner:  dex
        bne     inner
        dey
        bne     outer

        sei
        lda     count
        sta     mask_count
        ldy     #0              ; another long wait, masked
wait:   dex
        bne     wait
        dey
        bne     wait
        lda     count
        sec
        sbc     mask_count
        sta     masked
        lda     #$A5
        sta     done
halt:   jmp     halt

irq:    pha
        lda     t1_low          ; acknowledges the interrupt
        inc     count
        bne     counted
        inc     count+1
counted:
        pla
        rti

        .segment "VECTORS"
        .word   reset, reset, irq
