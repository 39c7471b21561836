; The demo on a block device (the mass storage card): the card loads block 0
; to $0800 and enters $0801 with X = slot * 16. Block 0 loads blocks 1-7
; behind it through the card's driver; the counter lives in block 8.

        .include "demo.inc"

        .export storage_name, storage_read_counter, storage_write_counter, storage_done
        .import demo_main, print_string

COUNTER_BLOCK = 8
PROGRAM_BLOCKS = 8

; The block driver's parameters in the zero page.
COMMAND = $42           ; 0 status, 1 read, 2 write
UNIT    = $43           ; slot * 16, bit 7 for the second drive
BUFPTR  = $44
BLOCK   = $46

        .segment "BOOT"
        .byte 1
        stx SLOT16
        txa                         ; the driver: $Cs00 + the byte at $CsFF
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$C0
        sta driver + 1
        sta TEXTPTR + 1
        lda #$FF
        sta TEXTPTR
        ldy #0
        lda (TEXTPTR),y
        sta driver
        lda #1                      ; the rest of the program, block by block
        sta BLOCK
        lda #0
        sta BLOCK + 1
        sta BUFPTR
        lda #$0A
        sta BUFPTR + 1
@load:  lda #1
        jsr call_driver
        bcs @failed
        inc BUFPTR + 1
        inc BUFPTR + 1
        inc BLOCK
        lda BLOCK
        cmp #PROGRAM_BLOCKS
        bne @load
        jmp demo_main
@failed:
        ldy #0                      ; the monitor is all we have left
@say:   lda boot_failed,y
        beq @monitor
        jsr COUT
        iny
        bne @say
@monitor:
        jmp MONZ

boot_failed:
        .byte "THE DEMO COULD NOT BE LOADED.", 0

; Calls the driver with the command in A.
call_driver:
        sta COMMAND
        lda SLOT16
        sta UNIT
        jmp (driver)

driver: .word 0

        .code

storage_name:
        ldx #<block_name
        ldy #>block_name
        jsr print_string
        lda SLOT16
        lsr a
        lsr a
        lsr a
        lsr a
        ora #'0'
        jmp COUT

block_name:
        .byte "THE MASS STORAGE CARD IN SLOT ", 0

storage_read_counter:
        lda #1
        bne transfer
storage_write_counter:
        lda #2
transfer:
        pha
        lda #<BUFFER
        sta BUFPTR
        lda #>BUFFER
        sta BUFPTR + 1
        lda #COUNTER_BLOCK
        sta BLOCK
        lda #0
        sta BLOCK + 1
        pla
        jmp call_driver

storage_done:
        rts
