; The IIe firmware's moves between main and auxiliary memory, entered
; through the $C300 page (eighty.s):
;   AUXMOVE ($C311): copies A1 ($3C/$3D) .. A2 ($3E/$3F) to A4 ($42/$43)
;       onwards; carry set copies main memory into auxiliary memory, carry
;       clear auxiliary into main. Both ranges must lie in $0200-$BFFF.
;       A, X and Y come back unchanged; main memory is switched in after.
;   XFER ($C314): goes to the address in $03ED/$03EE (read in the memory the
;       caller reads) with A, X, Y and the flags as they were: carry set runs
;       there from auxiliary memory, clear from main memory; overflow set
;       uses the auxiliary zero page and stack, clear the main ones.
; Like the 80-column code this runs in $C800-$CFFF and never calls the ROM
; at $D000-$FFFF.

        .setcpu "6502"
        .include "machine.inc"

        .export auxmove, xfer

XFERL   = $03ED

        .segment "EIGHTY"

auxmove:
        pha
        tya
        pha
        bcc @to_main
        sta RDMAINRAM
        sta WRAUXRAM
        bcs @copy
@to_main:
        sta RDAUXRAM
        sta WRMAINRAM
@copy:  ldy #0
@byte:  lda (A1L),y
        sta (A4L),y
        inc A4L
        bne @end
        inc A4H
@end:   lda A1L                 ; carry set once A1 has reached A2
        cmp A2L
        lda A1H
        sbc A2H
        inc A1L
        bne @more
        inc A1H
@more:  bcc @byte
        sta RDMAINRAM
        sta WRMAINRAM
        pla
        tay
        pla
        rts

; The stack (of the zero page chosen) gets the target, the flags, A and X;
; then memory is switched and RTI pops the flags and the target.
xfer:   bvc @main_zp
        sta SETALTZP
        bvs @stack
@main_zp:
        sta SETSTDZP
@stack: pha                     ; room for the target's high byte
        pha                     ; ... and its low byte
        php
        pha
        txa
        pha
        tsx                     ; $0101,x: X  $0102: A  $0103: P  $0104/5: target
        lda XFERL+1
        sta $0105,x
        lda XFERL
        sta $0104,x
        bcc @main               ; the flags are still the caller's
        sta RDAUXRAM
        sta WRAUXRAM
        bcs @go
@main:  sta RDMAINRAM
        sta WRMAINRAM
@go:    pla
        tax
        pla
        rti
