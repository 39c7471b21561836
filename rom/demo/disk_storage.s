; The demo on a Disk II: the card's boot ROM loads all sixteen sectors of
; track 0 (the byte at $0800 asks for them) and enters $0801 with X = slot
; * 16. The counter lives in sector 0 of track 1, read and written by the
; small RWTS below: address fields, 6-and-2 data fields, head stepping.
;
; The writer sends its nibbles at the pace of the data latch rather than
; counting cycles against a real disk's bit rate; the emulated card takes
; one nibble per store.

        .include "demo.inc"

        .export storage_name, storage_read_counter, storage_write_counter, storage_done
        .import demo_main, print_string

COUNTER_TRACK  = 1
COUNTER_SECTOR = 0      ; physical sector 0 is sector 0 of the image too

RAW     = $1A00         ; a data field's 343 nibbles, or its 6-bit values
DECODE  = $1C00         ; nibble -> 6-bit value, $FF for a byte that is none

PHASE_OFF   = $C080
PHASE_ON    = $C081
MOTOR_OFF   = $C088
MOTOR_ON    = $C089
DRIVE_ONE   = $C08A
DATA_LATCH  = $C08C     ; Q6L
LOAD_LATCH  = $C08D     ; Q6H
READ_MODE   = $C08E     ; Q7L
WRITE_MODE  = $C08F     ; Q7H

E_IO        = $27
E_PROTECTED = $2B

        .segment "BOOT"
        .byte 16                    ; sectors for the boot ROM to load
        stx SLOT16
        jmp demo_main

        .code

storage_name:
        ldx #<disk_name
        ldy #>disk_name
        jsr print_string
        lda SLOT16
        lsr a
        lsr a
        lsr a
        lsr a
        ora #'0'
        jmp COUT

disk_name:
        .byte "THE DISK II IN SLOT ", 0

; Motor on, drive 1, read mode; the decoding table; the head over track 1.
storage_read_counter:
        jsr build_decode
        ldx SLOT16
        lda MOTOR_ON,x
        lda DRIVE_ONE,x
        lda READ_MODE,x
        lda PHASE_OFF,x             ; all stepper phases off
        lda PHASE_OFF + 2,x
        lda PHASE_OFF + 4,x
        lda PHASE_OFF + 6,x
        jsr read_address            ; where is the head?
        bcs @failed
        lda field_track
        asl a
        sta halftrack
        lda #COUNTER_TRACK * 2
        jsr seek
        jsr find_counter
        bcs @failed
        jsr read_data
        bcs @failed
        rts
@failed:
        lda #E_IO
        sec
        rts

storage_write_counter:
        jsr encode_buffer
        jsr find_counter
        bcs @failed
        jmp write_data
@failed:
        lda #E_IO
        sec
        rts

storage_done:
        ldx SLOT16
        lda MOTOR_OFF,x
        rts

; ---- Head stepping --------------------------------------------------------------

; Moves the head half a track at a time to half-track A: the next phase
; on pulls the head over, then the one it left goes off.
seek:   sta target
@step:  lda halftrack
        cmp target
        beq @done
        bcc @in
        sbc #1                      ; carry is set
        jmp @move
@in:    adc #1
@move:  sta next_halftrack
        and #$03
        asl a
        ora SLOT16
        tay
        lda PHASE_ON,y
        lda #40                     ; a few milliseconds for the head to settle
        jsr WAIT
        lda halftrack
        and #$03
        asl a
        ora SLOT16
        tay
        lda PHASE_OFF,y
        lda next_halftrack
        sta halftrack
        jmp @step
@done:  rts

halftrack:      .byte 0
next_halftrack: .byte 0
target:         .byte 0

; ---- Reading -------------------------------------------------------------

; Reads address fields until the counter's sector comes by.
find_counter:
        lda #48
        sta tries
@next:  jsr read_address
        bcs @fail
        lda field_sector
        cmp #COUNTER_SECTOR
        beq @found
        dec tries
        bne @next
@fail:  sec
        rts
@found: clc
        rts

tries:  .byte 0

; The next address field: D5 AA 96, then volume, track, sector and checksum
; in 4-and-4. Carry set when none comes within a few thousand nibbles.
read_address:
        ldx SLOT16
        lda #0
        sta budget
        lda #32
        sta budget + 1
@sync:  dec budget
        bne @read
        dec budget + 1
        beq @fail
@read:  jsr read_nibble
@d5:    cmp #$D5
        bne @sync
        jsr read_nibble
        cmp #$AA
        bne @d5
        jsr read_nibble
        cmp #$96
        bne @d5
        ldy #0
@field: jsr read_nibble             ; odd bits, shifted right, then even bits
        sec
        rol a
        sta COUNT2
        jsr read_nibble
        and COUNT2
        sta field_volume,y
        iny
        cpy #4
        bne @field
        lda field_volume
        eor field_track
        eor field_sector
        cmp field_checksum
        bne @sync
        clc
        rts
@fail:  sec
        rts

budget: .word 0
field_volume:   .byte 0
field_track:    .byte 0
field_sector:   .byte 0
field_checksum: .byte 0

read_nibble:
        lda DATA_LATCH,x
        bpl read_nibble
        rts

read_failed:
        ldx SLOT16
        sec
        rts

; The data field after the address field just read: D5 AA AD within a
; few dozen nibbles, 343 nibbles into RAW, then decoded into BUFFER.
read_data:
        ldy #48
@sync:  dey
        beq read_failed
        jsr read_nibble
@d5:    cmp #$D5
        bne @sync
        jsr read_nibble
        cmp #$AA
        bne @d5
        jsr read_nibble
        cmp #$AD
        bne @d5
        ldy #0
@first: jsr read_nibble
        sta RAW,y
        iny
        bne @first
@rest:  jsr read_nibble
        sta RAW + 256,y
        iny
        cpy #87
        bne @rest
        ; nibbles to 6-bit values, undoing the running XOR
        lda #0
        sta chain
        ldy #0
@val1:  ldx RAW,y
        lda DECODE,x
        bmi read_failed
        eor chain
        sta chain
        sta RAW,y
        iny
        bne @val1
@val2:  ldx RAW + 256,y
        lda DECODE,x
        bmi read_failed
        eor chain
        sta chain
        sta RAW + 256,y
        iny
        cpy #86
        bne @val2
        ldx RAW + 256,y             ; the checksum nibble
        lda DECODE,x
        cmp chain
        bne read_failed
        ; byte i: its six high bits from value 86 + i, its two low bits
        ; (swapped) from value i mod 86 at bit 2 * (i div 86)
        ldy #0
@high:  lda RAW + 86,y
        asl a
        asl a
        sta BUFFER,y
        iny
        bne @high
        ldx #0
@low:   lda RAW,x
        and #$03
        tay
        lda swap_pair,y
        ora BUFFER,x
        sta BUFFER,x
        lda RAW,x
        lsr a
        lsr a
        and #$03
        tay
        lda swap_pair,y
        ora BUFFER + 86,x
        sta BUFFER + 86,x
        cpx #84
        bcs @next
        lda RAW,x
        lsr a
        lsr a
        lsr a
        lsr a
        tay
        lda swap_pair,y
        ora BUFFER + 172,x
        sta BUFFER + 172,x
@next:  inx
        cpx #86
        bne @low
        ldx SLOT16
        clc
        rts

chain:  .byte 0
swap_pair:
        .byte 0, 2, 1, 3

; ---- Writing -------------------------------------------------------------

; BUFFER's 256 bytes as the 343 nibbles of a data field, in RAW.
encode_buffer:
        ldx #0
@low:   lda BUFFER,x                ; value x: the low pairs of bytes x,
        and #$03                    ; x + 86 and x + 172, each swapped
        tay
        lda swap_pair,y
        sta COUNT2
        lda BUFFER + 86,x
        and #$03
        tay
        lda swap_pair,y
        asl a
        asl a
        ora COUNT2
        sta COUNT2
        cpx #84
        bcs @store
        lda BUFFER + 172,x
        and #$03
        tay
        lda swap_pair,y
        asl a
        asl a
        asl a
        asl a
        ora COUNT2
        sta COUNT2
@store: lda COUNT2
        sta RAW,x
        inx
        cpx #86
        bne @low
        ldy #0
@high:  lda BUFFER,y
        lsr a
        lsr a
        sta RAW + 86,y
        iny
        bne @high
        ; the running XOR, then each value as a disk nibble
        lda #0
        sta chain
        ldy #0
@nib1:  lda RAW,y
        tax
        eor chain
        stx chain
        tax
        lda write_table,x
        sta RAW,y
        iny
        bne @nib1
@nib2:  lda RAW + 256,y
        tax
        eor chain
        stx chain
        tax
        lda write_table,x
        sta RAW + 256,y
        iny
        cpy #86
        bne @nib2
        ldx chain
        lda write_table,x
        sta RAW + 256,y             ; the checksum, nibble 343
        rts

; Writes the data field right behind the address field just read.
write_data:
        ldx SLOT16
        lda LOAD_LATCH,x
        lda READ_MODE,x             ; with Q6H: bit 7 is the write protect
        bmi @protected
        lda #$FF
        sta WRITE_MODE,x            ; write mode, the first sync byte
        ora DATA_LATCH,x
        ldy #5
@sync:  lda #$FF
        jsr write_nibble
        dey
        bne @sync
        lda #$D5
        jsr write_nibble
        lda #$AA
        jsr write_nibble
        lda #$AD
        jsr write_nibble
@first: lda RAW,y
        jsr write_nibble
        iny
        bne @first
@rest:  lda RAW + 256,y
        jsr write_nibble
        iny
        cpy #87
        bne @rest
        lda #$DE
        jsr write_nibble
        lda #$AA
        jsr write_nibble
        lda #$EB
        jsr write_nibble
        lda READ_MODE,x
        lda DATA_LATCH,x
        clc
        rts
@protected:
        lda READ_MODE,x
        lda #E_PROTECTED
        sec
        rts

write_nibble:
        sta LOAD_LATCH,x
        ora DATA_LATCH,x
        rts

; DECODE: every byte $FF, then the 64 nibbles their values.
build_decode:
        lda #$FF
        ldx #0
@fill:  sta DECODE,x
        inx
        bne @fill
        ldx #63
@entry: lda write_table,x
        tay
        txa
        sta DECODE,y
        dex
        bpl @entry
        rts

; 6-bit value -> disk nibble: the bytes with bit 7 set, no two zero bits in
; a row more than once, and two one bits side by side (bits 6-0), but not
; $AA or $D5, in ascending order.
write_table:
        .byte $96, $97, $9A, $9B, $9D, $9E, $9F, $A6, $A7, $AB, $AC, $AD, $AE, $AF, $B2, $B3
        .byte $B4, $B5, $B6, $B7, $B9, $BA, $BB, $BC, $BD, $BE, $BF, $CB, $CD, $CE, $CF, $D3
        .byte $D6, $D7, $D9, $DA, $DB, $DC, $DD, $DE, $DF, $E5, $E6, $E7, $E9, $EA, $EB, $EC
        .byte $ED, $EE, $EF, $F2, $F3, $F4, $F5, $F6, $F7, $F9, $FA, $FB, $FC, $FD, $FE, $FF
