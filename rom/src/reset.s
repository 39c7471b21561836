; Reset and power-up: the machine's switches, the screen, the page 3
; vectors, the banner and the search for a card to start from; the BRK and
; IRQ entry; SAVE and RESTORE.

        .setcpu "6502"
        .include "machine.inc"

        .export reset, coldstart, irq_entry, save, restore, pread
        .export nxta4, nxta1, move, verify
        .import init, home, crout, prbyte, space, inport, outport
        .import monz, mon_warm, show_registers, prntax, no_basic

        .code

; The reset vector lands here, on power-up and on every reset.
reset:
        cld
        ldx #$FF
        txs
.ifdef IIE
        ; A reset leaves main memory on the bus, the slots' own ROMs in
        ; $C100-$CFFF (our 80-column firmware stays at $C300) and 40 columns.
        sta CLR80STORE
        sta RDMAINRAM
        sta WRMAINRAM
        sta SETSLOTCXROM
        sta SETSTDZP
        sta SETINTC3ROM
        sta CLR80COL
        sta CLRALTCHAR
        lda LCROMIN             ; $D000-$FFFF from ROM
.endif
        lda MIXCLR
        lda SETAN0
        lda SETAN1
        lda CLRAN3
        bit KBDSTRB
        lda #$FF                ; normal characters
        sta INVFLG
        jsr init
        lda #0
        jsr outport
        lda #0
        jsr inport
        lda SOFTEV+1            ; set up before? then it is a warm reset
        eor #$A5
        cmp PWREDUP
        bne coldstart
        jmp (SOFTEV)

; Power-up: vectors, banner, and the first card that can start the machine.
coldstart:
        ldx #page3_end - page3_defaults - 1
@copy:  lda page3_defaults,x
        sta BRKV,x
        dex
        bpl @copy
        lda SOFTEV+1
        eor #$A5
        sta PWREDUP
        jsr home
        ldx #0
@banner:
        lda banner,x
        beq boot_scan
        jsr COUT
        inx
        bne @banner

; A card whose ROM starts with the bytes a boot ROM carries ($Cs01 = $20,
; $Cs03 = $00, $Cs05 = $03: the Disk II and the block devices) is entered at
; $Cs00, from slot 7 down to slot 1.
boot_scan:
        lda #0
        sta A1L
        lda #$C7
        sta A1H
@slot:  ldy #1
        lda (A1L),y
        cmp #$20
        bne @next
        ldy #3
        lda (A1L),y
        bne @next
        ldy #5
        lda (A1L),y
        cmp #$03
        bne @next
        jmp (A1L)
@next:  dec A1H
        lda A1H
        cmp #$C1
        bcs @slot
        jmp monz                ; nothing to start from

; BRKV, SOFTEV, PWREDUP (filled in above), AMPERV, USRADR, NMI, IRQLOC.
page3_defaults:
        .word brk_stop
        .word mon_warm
        .byte 0
        jmp IORTS
        jmp monz
        jmp monz
        .word irq_return
page3_end:

banner:
.ifdef IIE
        .byte "TESSARY IIE", $8D, 0
.else
        .byte "TESSARY II PLUS", $8D, 0
.endif

; IRQ and BRK: A is kept in ACC; a BRK goes on through BRKV, an interrupt
; through IRQLOC.
irq_entry:
        sta ACC
        pla                     ; the status pushed by the interrupt
        pha
        and #$10                ; B: pushed by a BRK instruction
        bne @brk
        jmp (IRQLOC)
@brk:   jmp (BRKV)

irq_return:
        lda ACC
        rti

; The BRK handler the machine starts with: keep the registers, show where
; the program stopped, and go to the monitor.
brk_stop:
        stx XREG
        sty YREG
        pla
        sta STATUS
        pla                     ; BRK pushes its own address + 2
        sec
        sbc #2
        sta PCL
        pla
        sbc #0
        sta PCH
        tsx
        stx SPNT
        cld
        lda PCH                 ; in the BASIC interpreter's space?
        cmp #$D0
        bcc @stop
        cmp #$F8
        bcs @stop
.ifdef IIE
        bit RDLCRAM             ; not when the language card's RAM is read:
        bmi @stop               ; then the BRK is a program's own
.endif
        jmp no_basic
@stop:  jsr crout
        lda PCH
        ldx PCL
        jsr prntax
        lda #'-' | $80
        jsr COUT
        jsr show_registers
        jmp monz

; SAVE: A, X, Y, P and S into ACC..SPNT. RESTORE: A, X, Y and P back.
save:   sta ACC
        stx XREG
        sty YREG
        php
        pla
        sta STATUS
        tsx
        stx SPNT
        cld
        rts

restore:
        lda STATUS
        pha
        lda ACC
        ldx XREG
        ldy YREG
        plp
        rts

; PREAD (after the timer was started at $FB1E): Y := paddle X's count,
; one step every 11 cycles.
pread:  ldy #0
        nop
        nop
@count: lda PADDL0,x
        bpl @done
        iny
        bne @count
        dey
@done:  rts

; NXTA4 / NXTA1: step A4 and A1 on; carry set once A1 had reached A2.
nxta4:  inc A4L
        bne nxta1
        inc A4H
nxta1:  lda A1L
        cmp A2L
        lda A1H
        sbc A2H
        inc A1L
        bne @done
        inc A1H
@done:  rts

; MOVE: bytes A1..A2 to A4 onwards (Y = 0).
move:   lda (A1L),y
        sta (A4L),y
        jsr nxta4
        bcc move
        rts

; VFY: compares A1..A2 with A4 onwards and lists each difference as
; "address-byte (other byte)".
verify: lda (A1L),y
        cmp (A4L),y
        beq @same
        jsr crout
        lda A1H
        ldx A1L
        jsr prntax
        lda #'-' | $80
        jsr COUT
        lda (A1L),y
        jsr prbyte
        jsr space
        lda #'(' | $80
        jsr COUT
        lda (A4L),y
        jsr prbyte
        lda #')' | $80
        jsr COUT
@same:  jsr nxta4
        bcc verify
        rts
