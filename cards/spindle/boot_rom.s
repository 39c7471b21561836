; Disk ][ boot ROM: the card's $Cs00 page.
;
; Entered at $Cs00 it finds its slot, builds the 6-and-2 decoding table,
; pulls the head back to track 0, reads sector 0 of track 0 into $0800 and
; then as many more sectors as the byte at $0800 asks for, and jumps to $0801
; with X = slot * 16. Boot sectors re-enter the sector reader at $Cs5C with
; the buffer in $26/$27, slot * 16 in $2B and the sector wanted in $3D; after
; each sector the reader steps $27 and $3D and comes back through $0801.
;
; The page runs in any slot, so it uses branches only, never its own
; absolute addresses. Offsets $01, $03, $05, $07 and $FF hold the bytes by
; which disk software recognises the card; $4C-$4E hold the monitor delay
; call that the card's module replaces with LDA #0 / NOP.

        .setcpu "6502"

buffer      := $26          ; sector buffer pointer
slot16      := $2B          ; slot * 16
scratch     := $3C
sector      := $3D          ; sector wanted
field_byte  := $40          ; third prologue byte looked for

aux_buffer  := $0300        ; 86 six-bit values of the low bit pairs, last first
decode      := $02C0        ; decode + nibble: 6-bit value of nibbles $96-$FF ($0356-$03BF)
boot_count  := $0800        ; sectors to load, the boot sector's first byte
boot_entry  := $0801

iorts       := $FF58        ; a known RTS in the monitor ROM
wait        := $FCA8        ; monitor delay routine, returns A = 0

phase_off   := $C080
phase_on    := $C081
motor_on    := $C089
drive_one   := $C08A
data_latch  := $C08C        ; Q6L
read_mode   := $C08E        ; Q7L

        .segment "CODE"
start:
        ldx #$20            ; $Cs01 = $20
        ldy #$00            ; $Cs03 = $00: Y counts the 6-bit values
        ldx #$03            ; $Cs05 = $03: X runs over nibble candidates $83-$FF
; A disk nibble (bit 7 set) carries one 6-bit value when bits 6-0 hold two
; adjacent ones and at most one pair of adjacent zeros. X holds bits 6-0.
build_table:
        stx scratch         ; $Cs07 = $3C
        txa
        lsr a
        and scratch
        beq next_candidate  ; no adjacent ones
        txa
        lsr a
        ora scratch         ; bit i clear: bits i and i+1 both zero
        eor #$FF
        and #$3F            ; one bit per zero pair below bit 7
        sta scratch
        dec scratch
        and scratch         ; more than one bit set: more than one pair
        bne next_candidate
        tya
        sta decode + $80,x
        iny
next_candidate:
        inx
        bpl build_table

; The return address that the monitor's RTS leaves on the stack gives the
; page this code runs in, $Cs.
        jsr iorts
        tsx
        lda $0100,x
        asl a
        asl a
        asl a
        asl a
        sta slot16
        tax
        lda drive_one,x
        lda motor_on,x
        lda #>boot_count
        sta buffer + 1

; Recalibrate: switch the phases on one at a time, downwards, far more
; often than the head could be from track 0. The head locks on within two
; steps, follows one half-track per step and rests on phase 0 at track 0.
        ldy #160
seek_track_zero:
        dey
        tya
        and #$03
        asl a
        ora slot16
        tax
        lda phase_on,x
        txa                 ; the delay: some milliseconds for the head to settle
        .assert * - start = $4C, error, "the delay call must sit at offset $4C"
        jsr wait
        lda phase_off,x
        tya
        bne seek_track_zero
        sta buffer          ; A = 0
        sta sector
        lda read_mode,x     ; X = slot * 16 again after phase 0

        .assert * - start = $5C, error, "the sector reader must start at offset $5C"
; Reads sector `sector` of the track under the head into (buffer).
read_sector:
        ldx slot16
        ldy #$96            ; address field first
find_field:
        sty field_byte
find_d5:
        lda data_latch,x
        bpl find_d5
check_d5:
        cmp #$D5
        bne find_d5
find_aa:
        lda data_latch,x
        bpl find_aa
        cmp #$AA
        bne check_d5
find_third:
        lda data_latch,x
        bpl find_third
        cmp field_byte
        bne read_sector     ; another field than the one expected: start over
        cpy #$AD
        beq read_data

; Address field: volume, track, sector in 4-and-4; keep the sector.
        ldy #3
odd_bits:
        lda data_latch,x
        bpl odd_bits
        sec
        rol a
        sta scratch
even_bits:
        lda data_latch,x
        bpl even_bits
        and scratch
        dey
        bne odd_bits
        cmp sector
        bne read_sector
        ldy #$AD            ; now its data field
        bne find_field

; Data field: 86 values of low bit pairs, then 256 of high six bits, each
; XORed with the one before, then the checksum.
read_data:
        ldy #86
        sty scratch
        lda #0
read_aux:
        ldy data_latch,x
        bpl read_aux
        eor decode,y
        ldy scratch
        sta aux_buffer - 1,y
        dec scratch
        bne read_aux
read_primary:
        ldy data_latch,x
        bpl read_primary
        eor decode,y
        ldy scratch
        sta (buffer),y
        inc scratch
        bne read_primary
read_checksum:
        ldy data_latch,x
        bpl read_checksum
        eor decode,y
retry:
        bne read_sector     ; bad checksum: read it again

; Each byte takes its two low bits from the auxiliary values, which hold
; them swapped: bit 0 is the byte's bit 1.
        ldy #0
        ldx #86
next_byte:
        dex
        bpl join_bits
        ldx #85
join_bits:
        lda (buffer),y
        lsr aux_buffer,x
        rol a
        lsr aux_buffer,x
        rol a
        sta (buffer),y
        iny
        bne next_byte

        inc buffer + 1
        inc sector
        lda sector
        cmp boot_count
        ldx slot16          ; X <> 0 keeps the retry branch taken
        bcc retry           ; more sectors to load
        jmp boot_entry

        .res $FF - (* - start), $00
        .byte $00           ; $CsFF = $00
