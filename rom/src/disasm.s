; L: the disassembler. Twenty instructions from PCL/PCH, one to a line:
;   0300-  A9 00     LDA #$00
; A branch shows its target; unknown opcodes show as ???.

        .setcpu "6502"
        .include "machine.inc"

        .export disassemble
        .import crout, prbyte, prntax, space

FORMAT  = $2E           ; addressing mode of the instruction being shown
LENGTH  = $2F           ; its length in bytes

; Addressing modes.
IMP = 0
AC  = 1
IMM = 2
ZP  = 3
ZPX = 4
ZPY = 5
IZX = 6
IZY = 7
IZP = 8
REL = 9
ABS = 10
ABX = 11
ABY = 12
IND = 13
IAX = 14

.macro op code, mnemonic, mode
        .assert * - opcodes = code * 2, error, "opcode table out of order"
        .byte mnemonic, mode
.endmacro

        .code

disassemble:
        ldx #20
@line:  txa
        pha
        jsr show_instruction
        pla
        tax
        dex
        bne @line
        rts

show_instruction:
        jsr crout
        lda PCH
        ldx PCL
        jsr prntax
        lda #'-' | $80
        jsr COUT
        jsr space
        ldy #0                  ; A3 := the opcode's table entry
        lda (PCL),y
        asl a
        sta A3L
        lda #0
        rol a
        sta A3H
        lda A3L
        clc
        adc #<opcodes
        sta A3L
        lda A3H
        adc #>opcodes
        sta A3H
        ldy #1
        lda (A3L),y
        sta FORMAT
        tax
        lda mode_length,x
        sta LENGTH
        dey
        lda (A3L),y
        pha                     ; the mnemonic's number
        ldy #0
@byte:  jsr space
        lda (PCL),y
        jsr prbyte
        iny
        cpy LENGTH
        bne @byte
@pad:   cpy #3
        beq @mnemonic
        jsr space
        jsr space
        jsr space
        iny
        bne @pad
@mnemonic:
        jsr space
        jsr space
        pla
        sta A3L
        asl a
        adc A3L
        tax
        ldy #3
@letter:
        lda mnemonics,x
        jsr COUT
        inx
        dey
        bne @letter
        jsr space
        ldx FORMAT
        ldy mode_prefix,x
        beq @suffix
        cpy #1
        beq @dollar
        lda #'#'
        cpy #2
        beq @mark
        lda #'('
@mark:  jsr COUT
@dollar:
        lda #'$' | $80
        jsr COUT
        jsr show_operand
@suffix:
        lda FORMAT              ; up to three characters after the operand
        asl a
        adc FORMAT
        tax
        ldy #3
@tail:  lda mode_suffix,x
        beq @next
        jsr COUT
        inx
        dey
        bne @tail
@next:  lda LENGTH              ; on to the next instruction
        clc
        adc PCL
        sta PCL
        bcc @done
        inc PCH
@done:  rts

; The operand: a branch's target, a byte, or a word.
show_operand:
        lda FORMAT
        cmp #REL
        beq @branch
        ldy #1
        lda LENGTH
        cmp #3
        bne @low
        ldy #2
        lda (PCL),y
        jsr prbyte
        ldy #1
@low:   lda (PCL),y
        jmp prbyte
@branch:
        ldy #1
        lda (PCL),y             ; target = PC + 2 + signed offset
        ldx PCH
        pha
        clc
        adc PCL
        bcc @carry
        inx
@carry: tay
        pla
        bpl @forward
        dex
@forward:
        tya
        clc
        adc #2
        bcc @show
        inx
@show:  tay
        txa
        jsr prbyte
        tya
        jmp prbyte

mode_length:
        .byte 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3
mode_prefix:                    ; 0 nothing, 1 "$", 2 "#$", 3 "($"
        .byte 0, 0, 2, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 3, 3
mode_suffix:
        .byte 0, 0, 0           ; IMP
        .byte 0, 0, 0           ; ACC
        .byte 0, 0, 0           ; IMM
        .byte 0, 0, 0           ; ZP
        .byte ",X", 0           ; ZPX
        .byte ",Y", 0           ; ZPY
        .byte ",X)"             ; IZX
        .byte "),Y"             ; IZY
        .byte ")", 0, 0         ; IZP
        .byte 0, 0, 0           ; REL
        .byte 0, 0, 0           ; ABS
        .byte ",X", 0           ; ABX
        .byte ",Y", 0           ; ABY
        .byte ")", 0, 0         ; IND
        .byte ",X)"             ; IAX

        .include "opcodes.inc"
