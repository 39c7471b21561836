; What this ROM offers at the addresses of the BASIC interpreter, apart from
; the graphics (hires.s): the block moves BLTU and BLTU2, and a report for
; every other address there. The interpreter itself is not in this ROM; its
; space is filled with BRK, which the BRK handler (reset.s) turns into a
; message naming the address that was called.

        .setcpu "6502"
        .include "machine.inc"

        .export no_basic
        .import crout, prntax, monz

; The interpreter's zero page that the block moves use.
STREND  = $6D           ; the top of the program's variables
FRETOP  = $6F           ; the bottom of its strings: the moves stay below
HIGHDS  = $94           ; the destination's end + 1
HIGHTR  = $96           ; the source's end + 1
LOWTR   = $9B           ; the source's start

        .segment "BLTU"
        .org $D393

; BLTU: A/Y (low/high) = the highest address the move will use; it must lie
; below FRETOP. It becomes STREND, then the move follows as BLTU2.
        jsr room
        jmp move_up
        .byte $00
        .assert * = $D39A, error, "BLTU2 must be at $D39A"
; BLTU2: moves LOWTR..HIGHTR-1 so that it ends just below HIGHDS, from the
; top down, so a block may move upwards over itself. Afterwards HIGHDS is
; the destination's start and HIGHTR = LOWTR; Y = 0. Only these zero page
; bytes and the block are touched, so it also copies into a language card
; switched to "read ROM, write RAM".
        jmp move_up

        .reloc
        .code

room:   cpy FRETOP+1
        bcc @fits
        bne @full
        cmp FRETOP
        bcs @full
@fits:  sta STREND
        sty STREND+1
        rts
@full:  ldx #full_message - messages
        jmp say_and_stop

move_up:
        ldy #0
@next:  lda HIGHTR
        cmp LOWTR
        bne @byte
        lda HIGHTR+1
        cmp LOWTR+1
        beq @done
@byte:  lda HIGHTR
        bne @source
        dec HIGHTR+1
@source:
        dec HIGHTR
        lda HIGHDS
        bne @dest
        dec HIGHDS+1
@dest:  dec HIGHDS
        lda (HIGHTR),y
        sta (HIGHDS),y
        jmp @next
@done:  rts

; A BRK in the interpreter's space at PCH/PCL: "NO BASIC AT D412" on the
; text screen, then the monitor.
no_basic:
        lda TXTSET
        lda LOWSCR
        ldx #basic_message - messages
        jsr say
        lda PCH
        ldx PCL
        jsr prntax
        jsr crout
        jmp monz

say_and_stop:
        jsr say
        jsr crout
        jmp monz

; Prints the message at X after a new line.
say:    txa
        pha
        jsr crout
        pla
        tax
@char:  lda messages,x
        beq @done
        jsr COUT
        inx
        bne @char
@done:  rts

messages:
basic_message:
        .byte "NO BASIC AT ", 0
full_message:
        .byte "MEMORY FULL", 0
