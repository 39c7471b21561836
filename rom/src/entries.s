; The monitor's documented entry points, each at its standard address.
; Programs call these addresses directly, so each one is either a jump into
; our own code or, where two entries sit a few bytes apart, a one-instruction
; prologue that falls into a jump. Everything between them is RTS, so that a
; program calling some other address of the monitor gets back at once.

        .setcpu "6502"
        .include "machine.inc"

        .import lr_plot, lr_hline, lr_vline, lr_clear, lr_gbascalc
        .import lr_nextcol, lr_setcol, lr_scrn
        .import prntax, prbl2, reset, coldstart, pread
        .import init, settxt, setgr, setwnd, tabv, bascalc, bell1, advance
        .import vidout, bs, up, vtabz, clreop, home, cr, lf, scroll, cleolz
        .import nxta4, nxta1, rdkey, keyin, rdchar, getlnz, getln, getln1
        .import crout1, crout, pra1, prbyte, prhexz, cout1, move, verify
        .import inport, outport, prerr, bell, restore, save, oldrst, mon, monz
        .import irq_entry

        .segment "TOP"
        .org $F800

; Pads up to `addr`; the assembly stops if the code before ran past it.
.macro at addr
        .assert * <= addr, error, "entry point overlaps the code before it"
        .res addr - *, $60
.endmacro

at $F800                ; PLOT: Y = column, A = row
        jmp lr_plot
at $F819                ; HLINE: Y = left, H2 = right, A = row
        jmp lr_hline
at $F828                ; VLINE: Y = column, A = top, V2 = bottom
        jmp lr_vline
at $F832                ; CLRSCR: all 48 low-resolution rows
        ldy #47
        bne clear_rows
at $F836                ; CLRTOP: the 40 rows above the text window
        ldy #39
clear_rows:
        jmp lr_clear
at $F847                ; GBASCALC: A = row / 2
        jmp lr_gbascalc
at $F85F                ; NEXTCOL
        jmp lr_nextcol
at $F864                ; SETCOL: A = colour 0-15
        jmp lr_setcol
at $F871                ; SCRN: Y = column, A = row; colour in A
        jmp lr_scrn
at $F940                ; PRNTYX
        tya
at $F941                ; PRNTAX: A and X as four hex digits
        jmp prntax
at $F948                ; PRBLNK: three blanks
        ldx #3
at $F94A                ; PRBL2: X blanks
        jmp prbl2
at $FA62                ; RESET
        jmp reset
at $FAA6                ; PWRUP: start the machine afresh
        jmp coldstart
at $FB1E                ; PREAD: X = paddle; the timer starts here
        lda PTRIG
        jmp pread
at $FB2F                ; INIT: text, page 1, full window
        jmp init
at $FB39                ; SETTXT
        jmp settxt
at $FB40                ; SETGR
        jmp setgr
at $FB4B                ; SETWND: A = top row
        jmp setwnd
at $FB5B                ; TABV: A = row
        jmp tabv
at $FBB3                ; machine identification bytes programs look at
.ifdef IIE
        .byte $06       ; a IIe ...
at $FBC0
        .byte $E0       ; ... of the kind with the 65C02
.else
        .byte $EA       ; a II Plus (with $AD at $FB1E)
at $FBC0
        .byte $EA
.endif
at $FBC1                ; BASCALC: A = row
        jmp bascalc
at $FBDD                ; BELL1
        jmp bell1
at $FBF4                ; ADVANCE
        jmp advance
at $FBFD                ; VIDOUT
        jmp vidout
at $FC10                ; BS
        jmp bs
at $FC1A                ; UP
        jmp up
at $FC22                ; VTAB
        lda CV
at $FC24                ; VTABZ: A = row
        jmp vtabz
at $FC42                ; CLREOP
        jmp clreop
at $FC58                ; HOME
        jmp home
at $FC62                ; CR
        jmp cr
at $FC66                ; LF
        jmp lf
at $FC70                ; SCROLL
        jmp scroll
at $FC9C                ; CLREOL
        ldy CH
at $FC9E                ; CLEOLZ: Y = first column
        jmp cleolz

at $FCA8
; WAIT: A = passes (0 means 256); returns with A = 0, X and Y untouched.
; Kept here in place rather than behind a jump, because programs time
; themselves by it: with the JSR it takes 13 + 27A/2 + 5A^2/2 cycles.
; Pass n spins n times round five cycles.
        sec
@pass:  pha
@spin:  sbc #1
        bne @spin
        pla
        sbc #1
        bne @pass
        rts

at $FCB4                ; NXTA4
        jmp nxta4
at $FCBA                ; NXTA1
        jmp nxta1
at $FD0C                ; RDKEY
        jmp rdkey
at $FD1B                ; KEYIN
        jmp keyin
at $FD35                ; RDCHAR
        jmp rdchar
at $FD67                ; GETLNZ
        jmp getlnz
at $FD6A                ; GETLN
        jmp getln
at $FD6F                ; GETLN1
        jmp getln1
at $FD8B                ; CROUT1
        jmp crout1
at $FD8E                ; CROUT
        jmp crout
at $FD92                ; PRA1
        jmp pra1
at $FDDA                ; PRBYTE
        jmp prbyte
at $FDE3                ; PRHEX
        and #$0F
at $FDE5                ; PRHEXZ
        jmp prhexz
at $FDED                ; COUT: through the output hook
        jmp (CSWL)
at $FDF0                ; COUT1: the screen
        jmp cout1
at $FE1F                ; programs ask "SEC, JSR $FE1F": on this machine
        rts                     ; the carry comes back set
at $FE2C                ; MOVE: A1..A2 to A4, Y = 0
        jmp move
at $FE36                ; VFY
        jmp verify
at $FE80                ; SETINV
        ldy #$3F
        bne set_invflg
at $FE84                ; SETNORM
        ldy #$FF
set_invflg:
        sty INVFLG
        rts
at $FE89                ; SETKBD
        lda #0
at $FE8B                ; INPORT: A = slot
        jmp inport
at $FE93                ; SETVID
        lda #0
at $FE95                ; OUTPORT: A = slot
        jmp outport
at $FF2D                ; PRERR
        jmp prerr
at $FF3A                ; BELL
        jmp bell
at $FF3F                ; RESTORE
        jmp restore
at $FF4A                ; SAVE
        jmp save
at $FF58                ; IORTS: a bare RTS; cards find their slot by calling it
        rts
at $FF59                ; OLDRST
        jmp oldrst
at $FF65                ; MON
        jmp mon
at $FF69                ; MONZ
        jmp monz

at $FFFA
        .word NMIVEC    ; the NMI lands on the JMP kept in page 3
        .word reset
        .word irq_entry
