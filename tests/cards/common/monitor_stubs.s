; The few monitor entry points that card firmware calls, at their usual
; addresses, for test ROMs of our own. COUT1 keeps a log of what it was
; asked to show at $1000 (count at $0FFF) and moves CH as a screen would;
; the monitor's command loop marks that it was reached ($4D at $0FFC) and
; ends the run.

        .setcpu "6502"
        .export cout, cout1

ch          = $24
csw         = $36
reg_a       = $45
reg_x       = $46
reg_y       = $47
reg_p       = $48
monitor_hit = $0FFC
done        = $0FFD
echo_count  = $0FFF
echo_log    = $1000

        .segment "COUT"
cout:   jmp     (csw)
cout1:  pha
        txa
        pha
        tya
        pha
        tsx
        lda     $0103,x         ; the character
        ldy     echo_count
        sta     echo_log,y
        inc     echo_count
        and     #$7F
        cmp     #$0D
        beq     new_line
        cmp     #$20
        bcc     shown           ; other control characters move nothing
        inc     ch
        lda     ch
        cmp     #40
        bcc     shown
new_line:
        lda     #0
        sta     ch
shown:  pla
        tay
        pla
        tax
        pla
        rts

        .segment "IOREST"
iorest: lda     reg_p
        pha
        lda     reg_a
        ldx     reg_x
        ldy     reg_y
        plp
        rts

        .segment "IOSAVE"
iosave: sta     reg_a
        stx     reg_x
        sty     reg_y
        php
        pla
        sta     reg_p
        cld
        rts

        .segment "IORTS"
iorts:  rts

        .segment "MONZ"
monz:   lda     #$4D
        sta     monitor_hit
        lda     #$A5
        sta     done
@halt:  jmp     @halt
