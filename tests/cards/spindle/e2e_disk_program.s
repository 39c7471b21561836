; A test disk's boot sector and program.
;
; The boot sector loads physical sectors 1-5 of track 0 through the card's
; sector reader at $Cs5C, then runs the program. The program shows a
; message, then on track 2 reads physical sector 0, counts up its first
; byte (the number of runs) and writes it back, writes patterns into
; physical sectors 7 and 15, shows "RUN n" and stores $A5 at $02FF for the
; test console to stop the machine.
        .setcpu "6502"

buffer      := $26
slot16      := $2B
sector      := $3D
reader      := $3E          ; $Cs5C, for JMP (reader)
mode        := $F0          ; 0 while booting, else reads return through `resume`
resume      := $F1
halftrack   := $F3
chain       := $F4
index       := $F5
wanted      := $F6
scratch     := $F7

data        := $1000        ; the sector being written or read
aux         := $1100        ; 86 six-bit values of the low bit pairs
primary     := $1200        ; 256 six-bit values of the high bits
translate   := $1300        ; 64 data nibbles by value
done_flag   := $02FF

phase_off   := $C080
phase_on    := $C081
data_latch  := $C08C        ; Q6L
load_latch  := $C08D        ; Q6H
read_mode   := $C08E        ; Q7L
write_mode  := $C08F        ; Q7H

        .segment "BOOT"
        .byte 1             ; the card's ROM loads this one sector
boot:
        lda mode
        beq booting
        jmp (resume)        ; a sector read for the program is in
booting:
        lda buffer + 1
        cmp #$09
        bne load_next
        lda slot16          ; first time here: where the reader lives
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$C0
        sta reader + 1
        lda #$5C
        sta reader
load_next:
        lda sector          ; $27 and $3D have been stepped past the last one
        cmp #6
        beq loaded
        ldx slot16
        jmp (reader)
loaded:
        jmp main

        .segment "CODE"
main:
        jsr build_translate
        ldy #0
show:   lda message,y
        beq shown
        ora #$80
        sta $0400,y
        iny
        bne show
shown:
        lda #0
        sta halftrack
        lda #4              ; track 2
        jsr seek

        lda #0
        jsr read_sector
        inc data            ; one more run
        lda #0
        jsr write_sector

        ldy #0
fill7:  tya
        eor #$57
        sta data,y
        iny
        bne fill7
        lda #7
        jsr write_sector

        ldy #0
fill15: tya
        asl a
        sta data,y
        iny
        bne fill15
        lda #15
        jsr write_sector

        ldy #0
run:    lda run_text,y
        beq run_shown
        ora #$80
        sta $0480,y
        iny
        bne run
run_shown:
        lda #0              ; the count as the disk now holds it
        jsr read_sector
        lda data
        and #$0F
        ora #$B0            ; a digit
        sta $0484
        lda #$A5
        sta done_flag
forever:
        jmp forever

message:  .byte "SPINDLE BOOT OK", 0
run_text: .byte "RUN ?", 0

; The 64 data nibbles: high bit set, two adjacent ones in bits 6-0 and at
; most one pair of adjacent zeros.
build_translate:
        ldy #0
        ldx #0
candidate:
        stx scratch
        txa
        lsr a
        and scratch
        beq next_candidate
        txa
        lsr a
        ora scratch
        eor #$FF
        and #$3F
        sta scratch
        dec scratch
        and scratch
        bne next_candidate
        txa
        ora #$80
        sta translate,y
        iny
next_candidate:
        inx
        bpl candidate
        rts

; Moves the head to half-track A, one half-track per step.
seek:
        sta wanted
seek_step:
        lda halftrack
        cmp wanted
        beq seek_done
        bcc seek_up
        dec halftrack
        bcs seek_pull
seek_up:
        inc halftrack
seek_pull:
        lda halftrack       ; on: the phase of the new half-track
        and #3
        asl a
        ora slot16
        tax
        lda phase_on,x
        lda halftrack       ; then off again: it holds the head there
        and #3
        asl a
        ora slot16
        tax
        lda phase_off,x
        jmp seek_step
seek_done:
        rts

; Reads physical sector A of the track under the head into `data`, through
; the card's reader, which comes back by way of the boot sector.
read_sector:
        sta sector
        lda #<data
        sta buffer
        lda #>data
        sta buffer + 1
        lda #<read_done
        sta resume
        lda #>read_done
        sta resume + 1
        lda #$80
        sta mode
        ldx slot16
        jmp (reader)
read_done:
        rts

; Writes `data` into physical sector A of the track under the head.
write_sector:
        sta wanted
        ; 6-and-2: the high six bits of each byte, and for each of 86
        ; values three bytes' low bit pairs, swapped, byte i in bits 0-1.
        ldx #86
        lda #0
clear_aux:
        sta aux - 1,x
        dex
        bne clear_aux
        ldy #255
        ldx #255 - 172
split:
        lda data,y
        lsr a
        rol aux,x
        lsr a
        rol aux,x
        sta primary,y
        dex
        bpl split_next
        ldx #85
split_next:
        dey
        cpy #$FF
        bne split

        ; Find the address field of the sector, checksum included.
        ldx slot16
        lda read_mode,x
find:
        jsr read_nibble
find_d5:
        cmp #$D5
        bne find
        jsr read_nibble
        cmp #$AA
        bne find_d5
        jsr read_nibble
        cmp #$96
        bne find_d5
        ldy #4
pairs:
        jsr read_nibble
        sec
        rol a
        sta scratch
        jsr read_nibble
        and scratch
        cpy #2
        bne next_pair
        sta index           ; the sector
next_pair:
        dey
        bne pairs
        lda index
        cmp wanted
        bne find

        lda load_latch,x    ; Q6H then Q7L: bit 7 is write protect
        lda read_mode,x
        bmi write_done
        lda #$FF
        sta write_mode,x
        ora data_latch,x
        ldy #5
sync:   lda #$FF
        jsr write_nibble
        dey
        bne sync
        lda #$D5
        jsr write_nibble
        lda #$AA
        jsr write_nibble
        lda #$AD
        jsr write_nibble
        lda #0
        sta chain
        ldy #0
write_aux:
        lda aux,y
        jsr write_value
        iny
        cpy #86
        bne write_aux
        ldy #0
write_primary:
        lda primary,y
        jsr write_value
        iny
        bne write_primary
        ldy chain
        lda translate,y
        jsr write_nibble
        lda #$DE
        jsr write_nibble
        lda #$AA
        jsr write_nibble
        lda #$EB
        jsr write_nibble
        lda #$FF
        jsr write_nibble
write_done:
        lda read_mode,x
        lda data_latch,x
        rts

; Writes value A XORed with the value before it.
write_value:
        sty index
        tay
        eor chain
        sty chain
        tay
        lda translate,y
        ldy index
write_nibble:
        sta load_latch,x
        ora data_latch,x
        rts

read_nibble:
        lda data_latch,x
        bpl read_nibble
        rts
