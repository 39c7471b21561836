; The monitor's command line.
;
;   300         show a byte            300.31F   show a range
;   (Return)    show the next bytes    300:A9 0 60   store bytes
;   300G        run (RTS comes back)   300L      disassemble; L goes on
;   800<300.3FFM  move                 800<300.3FFV  compare
;   6P or 6^P   output to slot 6, which starts a disk card there (PR#6)
;   6^K         input from slot 6      I / N     inverse / normal text
;   ^E          show the registers     ^Y        the user's vector at $3F8
;
; A line is read left to right. A number is held until the next token
; shows what it is for: '.' makes it the start of a range, ':' an address to
; store at, '<' a destination, a letter the argument of a command; a number
; followed by nothing else is shown.

        .setcpu "6502"
        .include "machine.inc"

        .export mon, monz, mon_warm, oldrst, show_registers
        .import getlnz, crout, prbyte, prntax, space, prerr, bell
        .import init, inport, outport, restore, move, verify, nxta1
        .import disassemble, home

PENDING = $2F           ; bit 7: a number waits in A2; bit 6: a range A1..A2 waits

        .code

; OLDRST: the monitor after setting up the screen and the hooks.
oldrst: lda #$FF
        sta INVFLG
        jsr init
        lda #0
        jsr outport
        lda #0
        jsr inport
; MON: the monitor, announced by the bell.
mon:    cld
        jsr bell
; MONZ: the monitor's prompt.
monz:
mon_warm:
        cld
        lda #'*' | $80
        sta PROMPT
        jsr getlnz
        jsr run_line
        jmp monz

run_line:
        ldy #0
        sty MODE
        sty PENDING
        lda IN
        cmp #K_CR
        bne line_token
        jmp show_next           ; an empty line shows the next bytes
line_token:
        sty YSAV
        lda IN,y
        jsr upper
        cmp #K_CR
        beq flush
        cmp #K_SPACE
        beq @skip
        jsr hex_digit
        bcc @number
        ldx #command_count - 1
@find:  cmp command_keys,x
        beq @command
        dex
        bpl @find
        jsr crout
        jmp prerr               ; an unknown character drops the rest
@skip:  iny
        bne line_token
@number:
        jsr read_number
        sty YSAV
        jsr take_number
        ldy YSAV
        jmp line_token
@command:
        lda command_high,x
        pha
        lda command_low,x
        pha
        rts                     ; to the command; it comes back to next_token

; Commands return here to go on with the line.
next_token:
        ldy YSAV
        iny
        lda #0
        sta MODE
        jmp line_token

; A number has been read into A2.
take_number:
        lda MODE
        cmp #':' | $80
        beq @store
        cmp #'.' | $80
        beq @range_end
        jsr flush
        lda #$80
        sta PENDING
        rts
@store: ldy #0
        lda A2L
        sta (A3L),y
        inc A3L
        bne @done
        inc A3H
@done:  rts
@range_end:
        lda #0
        sta MODE
        lda #$40
        sta PENDING
        rts

; Shows what is still waiting: a range or a single byte.
flush:  bit PENDING
        bvs @range
        bpl @done
        lda A2L
        sta A1L
        lda A2H
        sta A1H
@range: jsr show_range
        lda #0
        sta PENDING
@done:  rts

; Reads hex digits from IN,Y into A2 (the last four count).
read_number:
        lda #0
        sta A2L
        sta A2H
@digit: lda IN,y
        jsr upper
        jsr hex_digit
        bcs @done
        ldx #4
@shift: asl A2L
        rol A2H
        dex
        bne @shift
        ora A2L
        sta A2L
        iny
        bne @digit
@done:  rts

; Carry clear and A = value when A is a hex digit.
hex_digit:
        cmp #'0' | $80
        bcc @no
        cmp #('9' | $80) + 1
        bcc @decimal
        cmp #'A' | $80
        bcc @no
        cmp #('F' | $80) + 1
        bcs @no
        sbc #('A' | $80) - 10 - 1
        clc
        rts
@decimal:
        and #$0F
        clc
        rts
@no:    sec
        rts

upper:  cmp #'a' | $80
        bcc @done
        cmp #('z' | $80) + 1
        bcs @done
        and #$DF
@done:  rts

; The byte range A1..A2, eight to a line; A1 ends one past A2.
show_range:
        jsr @address
@byte:  jsr space
        ldy #0
        lda (A1L),y
        jsr prbyte
        jsr nxta1
        bcs @done
        lda A1L
        and #$07
        bne @byte
        jsr @address
        jmp @byte
@done:  rts
@address:
        jsr crout
        lda A1H
        ldx A1L
        jsr prntax
        lda #'-' | $80
        jmp COUT

; Return alone: up to the end of the current line of eight.
show_next:
        lda A1L
        ora #$07
        sta A2L
        lda A1H
        sta A2H
        jmp show_range

; ---- Commands: entered with PENDING telling whether a number came first ----

; The address for G and L: the number typed, else where the last one ended.
pc_from_number:
        bit PENDING
        bpl @keep
        lda A2L
        sta PCL
        lda A2H
        sta PCH
@keep:  lda #0
        sta PENDING
        rts

cmd_go: jsr pc_from_number
        jsr @call
        jmp next_token
@call:  jsr restore
        jmp (PCL)

cmd_list:
        jsr pc_from_number
        jsr disassemble
        jmp next_token

cmd_dot:                        ; start of a range: the number, else A1
        bit PENDING
        bpl @keep
        lda A2L
        sta A1L
        lda A2H
        sta A1H
@keep:  lda #0
        sta PENDING
        lda #'.' | $80
        sta MODE
        jmp next_token_keep_mode

cmd_colon:                      ; store from the number on, else from A1
        lda A1L
        ldx A1H
        bit PENDING
        bpl @from
        lda A2L
        ldx A2H
@from:  sta A3L
        stx A3H
        lda #0
        sta PENDING
        lda #':' | $80
        sta MODE
        jmp next_token_keep_mode

cmd_dest:
        lda A2L
        sta A4L
        lda A2H
        sta A4H
        lda #0
        sta PENDING
        jmp next_token

cmd_move:
        ldy #0
        jsr move
        jmp range_done

cmd_verify:
        ldy #0
        jsr verify
range_done:
        lda #0
        sta PENDING
        jmp next_token

cmd_inverse:
        jsr flush
        lda #$3F
        sta INVFLG
        jmp next_token

cmd_normal:
        jsr flush
        lda #$FF
        sta INVFLG
        jmp next_token

cmd_output:
        jsr slot_number
        jsr outport
        jmp next_token

cmd_input:
        jsr slot_number
        jsr inport
        jmp next_token

slot_number:
        lda #0
        bit PENDING
        bpl @none
        lda A2L
@none:  ldx #0
        stx PENDING
        and #$07
        rts

cmd_registers:
        jsr flush
        jsr crout
        jsr show_registers
        jmp next_token

cmd_user:
        jsr flush
        jsr USRADR
        jmp next_token

next_token_keep_mode:
        ldy YSAV
        iny
        jmp line_token

; "A=xx X=xx Y=xx P=xx S=xx"
show_registers:
        ldx #0
@reg:   lda register_names,x
        jsr COUT
        lda #'=' | $80
        jsr COUT
        lda ACC,x
        jsr prbyte
        jsr space
        inx
        cpx #5
        bne @reg
        rts

register_names:
        .byte 'A' | $80, 'X' | $80, 'Y' | $80, 'P' | $80, 'S' | $80

command_keys:
        .byte 'G' | $80, 'L' | $80, '.' | $80, ':' | $80, '<' | $80
        .byte 'M' | $80, 'V' | $80, 'I' | $80, 'N' | $80, 'P' | $80
        .byte $90, $8B, $85, $99
command_count = * - command_keys

; Each command is entered by RTS, so the table holds address - 1.
command_low:
        .lobytes cmd_go-1, cmd_list-1, cmd_dot-1, cmd_colon-1, cmd_dest-1
        .lobytes cmd_move-1, cmd_verify-1, cmd_inverse-1, cmd_normal-1, cmd_output-1
        .lobytes cmd_output-1, cmd_input-1, cmd_registers-1, cmd_user-1
command_high:
        .hibytes cmd_go-1, cmd_list-1, cmd_dot-1, cmd_colon-1, cmd_dest-1
        .hibytes cmd_move-1, cmd_verify-1, cmd_inverse-1, cmd_normal-1, cmd_output-1
        .hibytes cmd_output-1, cmd_input-1, cmd_registers-1, cmd_user-1
