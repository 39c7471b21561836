; Mass storage card slot ROM: boot code and ProDOS block driver.
;
; The code runs from $Cs00 in any slot s, so it never uses its own absolute
; addresses: it finds its slot from a return address on the stack and reaches
; its registers at $C080 + s*16 through X.
;
; Registers (offset from $C080 + s*16): 0 command, 1 unit, 2/3 buffer,
; 4/5 block, 7 error of the last command.

        .setcpu "6502"

iorts        = $FF58        ; monitor routine that is a bare RTS
cout         = $FDED        ; monitor character output
monz         = $FF69        ; monitor command loop
scan_page    = $00          ; pointer to the slot ROM the scan looks at next
own_page     = $3C          ; pointer to our own slot ROM
boot_slot16  = $2B          ; slot*16, as the boot scan leaves it
pd_command   = $42          ; ProDOS driver parameters
pd_unit      = $43
pd_buffer    = $44
pd_block     = $46
zp_spare     = $FF          ; borrowed by the driver, restored before return

reg_command  = $C080
reg_unit     = $C081
reg_buffer   = $C082
reg_block    = $C084
reg_error    = $C087

err_no_device = $28

        .segment "SLOTROM"

; The ID bytes the boot scan and ProDOS look for sit in the operands:
; $Cs01 = $20, $Cs03 = $00, $Cs05 = $03, $Cs07 = $3C.
boot:
        ldx     #$20
        ldy     #$00
        ldx     #$03
        ldx     #$3C

        ; Find our slot: call an RTS in ROM and read the high byte of the
        ; return address it left below the stack pointer.
        php
        sei
        jsr     iorts
        tsx
        lda     $0100,x         ; $Cs
        plp
        tax
        stx     own_page+1
        stx     scan_page+1
        asl     a
        asl     a
        asl     a
        asl     a
        sta     boot_slot16
        sta     pd_unit         ; drive 1 of this slot

        ; READ block 0 into $0800.
        lda     #$01
        sta     pd_command
        lda     #$00
        sta     pd_buffer
        lda     #$08
        sta     pd_buffer+1
        lda     #$00
        sta     pd_block
        sta     pd_block+1
        sta     own_page
        sta     scan_page

        ; Call the driver so that its RTS lands on boot_enter: push
        ; boot_enter-1, then driver-1, and "return" into the driver.
        txa
        pha
        lda     #<(boot_enter - 1)
        pha
        txa
        pha
        lda     #<(driver - 1)
        pha
        rts

boot_enter:
        bcs     no_boot_block
        ldx     boot_slot16     ; the boot block expects X = slot*16
        jmp     $0801

; Block 0 could not be read (no image, an empty one): say so, then go on
; with the boot scan at the next slot down, as the system ROM would have,
; and end in the monitor when no card below can start the machine.
no_boot_block:
        ldy     #<message
show:   lda     (own_page),y
        beq     scan
        jsr     cout
        iny
        bne     show
scan:   dec     scan_page+1
        lda     scan_page+1
        cmp     #$C1
        bcc     to_monitor
        ldy     #5              ; the ID bytes at $n05, $n03, $n01 are ours too
same_id:
        lda     (scan_page),y
        cmp     (own_page),y
        bne     scan
        dey
        dey
        bpl     same_id
        jmp     (scan_page)
to_monitor:
        jmp     monz

        ; The screen shows normal characters with bit 7 set.
        .repeat 96, c
        .charmap $20 + c, $A0 + c
        .endrepeat
message:
        .byte   "NO BOOT", $8D, 0

; ProDOS block driver entry ($CsFF points here).
driver:
        lda     zp_spare
        pha
        lda     #$60            ; RTS opcode
        sta     zp_spare
        php
        sei
        jsr     zp_spare        ; returns at once; leaves $Cs on the stack
        tsx
        lda     $0100,x
        plp
        asl     a
        asl     a
        asl     a
        asl     a
        tax                     ; X = own slot*16
        lda     #$00
        sta     reg_unit,x

        ; A unit of another slot is ours only for the mirrored pairs:
        ; slot 5 answers for slot 1, slot 6 for slot 2 (units 2 and 3).
        lda     pd_unit
        and     #$70
        sta     zp_spare
        cpx     zp_spare
        beq     select_drive
        cpx     #$50
        beq     in_slot5
        cpx     #$60
        beq     in_slot6
no_device:
        pla
        sta     zp_spare
        sec
        lda     #err_no_device
        rts
in_slot5:
        cmp     #$10
        bne     no_device
        beq     mirrored
in_slot6:
        cmp     #$20
        bne     no_device
mirrored:
        lda     reg_unit,x
        ora     #$02
        sta     reg_unit,x

select_drive:
        lda     pd_unit         ; bit 7: drive 2
        asl     a
        bcc     send_command
        lda     #$01
        ora     reg_unit,x
        sta     reg_unit,x

send_command:
        lda     pd_buffer
        sta     reg_buffer,x
        lda     pd_buffer+1
        sta     reg_buffer+1,x
        lda     pd_block
        sta     reg_block,x
        lda     pd_block+1
        sta     reg_block+1,x
        lda     pd_command
        sta     reg_command,x   ; the card does the whole transfer here
        pla
        sta     zp_spare
        clc
        lda     reg_error,x
        bne     failed
        lda     pd_command
        bne     done
        lda     reg_block+1,x   ; STATUS: block count in X (low), Y (high)
        tay
        lda     reg_block,x
        tax
done:
        lda     #$00
        rts
failed:
        sec
        rts


        .res    $FC - (* - boot), $00
        .byte   $00, $00        ; block count: ask with STATUS
        .byte   $9F             ; removable, 2 volumes, format/write/read/status
        .byte   <driver         ; driver entry
