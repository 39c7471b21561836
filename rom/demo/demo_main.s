; The demo program: a menu of what the machine can do, shown after the
; counter on the disk has been stepped on by one. The storage it starts
; from (a Disk II or a block device) is reached through the storage_*
; routines, which each image links in.

        .include "demo.inc"

        .export demo_main, print_string, print_number, wait_key
        .import storage_name, storage_read_counter, storage_write_counter, storage_done
        .import hires_demo, rom_graphics_demo

PRINTER = $C090         ; data port of a printer card in slot 1

        .code

demo_main:
        ; Started by PR#n, the output hook still points at the card's boot
        ; ROM: take both hooks back to the screen and keyboard first, or the
        ; first character printed would start the disk all over again.
        jsr SETVID
        jsr SETKBD
        jsr SETNORM
        jsr INIT
        jsr count_this_start
menu:   jsr SETNORM
        jsr INIT
        jsr HOME
        ldx #<title
        ldy #>title
        jsr print_string
        jsr storage_name
        jsr CROUT
        jsr show_counter
        ldx #<menu_text
        ldy #>menu_text
        jsr print_string
        lda MACHINE_ID
        cmp #$06
        bne @ask
        ldx #<menu_eighty
        ldy #>menu_eighty
        jsr print_string
@ask:   ldx #<menu_prompt
        ldy #>menu_prompt
        jsr print_string
@key:   jsr RDKEY
        cmp #'1'
        beq @text
        cmp #'2'
        beq @lores
        cmp #'3'
        beq @hires
        cmp #'4'
        beq @print
        cmp #'5'
        beq @eighty
        cmp #'6'
        beq @monitor
        cmp #'7'
        beq @rom_graphics
        jmp @key
@rom_graphics:
        jsr rom_graphics_demo
        jmp menu
@text:  jsr text_demo
        jmp menu
@lores: jsr lores_demo
        jmp menu
@hires: jsr hires_demo
        jmp menu
@print: jsr print_page
        jmp menu
@eighty:
        lda MACHINE_ID
        cmp #$06
        bne @key
        jsr eighty_demo
        jmp menu
@monitor:
        jsr CROUT
        jmp MONZ

title:  .byte "TESSARY DEMONSTRATION DISK", $8D
        .byte "STARTED FROM", $8D, 0      ; the card's name fits one 40-column line
menu_text:
        .byte $8D
        .byte "  1  TEXT AND INVERSE", $8D
        .byte "  2  LOW-RESOLUTION COLOURS", $8D
        .byte "  3  HIGH-RESOLUTION DRAWING", $8D
        .byte "  4  PRINT A PAGE ON THE PRINTER", $8D
        .byte "     (SLOT 1)", $8D, 0
menu_eighty:
        .byte "  5  80 COLUMNS", $8D, 0
menu_prompt:
        .byte "  6  THE MONITOR (RESET ALSO GOES THERE)", $8D
        .byte "  7  SHAPES BY THE ROM'S OWN ROUTINES", $8D
        .byte $8D
        .byte "CHOOSE: ", 0

; ---- The counter: read, step on, write back --------------------------------

count_this_start:
        jsr storage_read_counter
        bcs @failed
        ldx #COUNTER_SIGNATURE_LENGTH - 1
@check: lda BUFFER,x                ; a disk we never counted on starts at 0
        cmp counter_signature,x
        bne @fresh
        dex
        bpl @check
        bmi @step
@fresh: ldx #COUNTER_SIGNATURE_LENGTH - 1
@sign:  lda counter_signature,x
        sta BUFFER,x
        dex
        bpl @sign
        lda #0
        sta COUNTER_VALUE
        sta COUNTER_VALUE + 1
@step:  inc COUNTER_VALUE
        bne @write
        inc COUNTER_VALUE + 1
@write: jsr storage_write_counter
        bcs @failed
        lda #0
        sta counter_state
        jmp storage_done
@failed:
        sta counter_error
        lda #$80
        sta counter_state
        jmp storage_done

counter_state: .byte 0              ; bit 7: the disk could not be counted on
counter_error: .byte 0

show_counter:
        bit counter_state
        bmi @error
        ldx #<started_text
        ldy #>started_text
        jsr print_string
        lda COUNTER_VALUE
        sta NUMBER
        lda COUNTER_VALUE + 1
        sta NUMBER + 1
        jsr print_number
        jsr times_word
        jmp print_string
@error: ldx #<counter_failed
        ldy #>counter_failed
        jsr print_string
        lda counter_error
        jsr PRBYTE
        jmp CROUT

counter_signature:
        .byte "TESSARY COUNTER", 0
        .assert * - counter_signature = COUNTER_SIGNATURE_LENGTH, error, "signature length"
started_text:
        .byte "THIS DISK HAS BEEN STARTED ", 0
times_text:
        .byte " TIMES.", $8D, 0
once_text:
        .byte " TIME.", $8D, 0

; X/Y := " TIME." after a count of one, " TIMES." after any other.
times_word:
        ldx #<times_text
        ldy #>times_text
        lda COUNTER_VALUE + 1
        bne @done
        lda COUNTER_VALUE
        cmp #1
        bne @done
        ldx #<once_text
        ldy #>once_text
@done:  rts
counter_failed:
        .byte "THE COUNTER COULD NOT BE WRITTEN: ERROR $", 0

; ---- 1: text and inverse -----------------------------------------------------

text_demo:
        jsr HOME
        ldx #<text_intro
        ldy #>text_intro
        jsr print_string
        jsr SETINV
        ldx #<inverse_text
        ldy #>inverse_text
        jsr print_string
        jsr SETNORM
        jsr CROUT
        lda #$7F                    ; flashing
        sta INVFLG
        ldx #<flash_text
        ldy #>flash_text
        jsr print_string
        jsr SETNORM
        jsr CROUT
        jsr CROUT
        ldx #<charset_text
        ldy #>charset_text
        jsr print_string
        lda #$A0                    ; every character the screen shows
@char:  pha
        jsr COUT
        pla
        clc
        adc #1
        cmp #$E0
        bne @char
        jsr CROUT
        jsr CROUT
        lda #$A0
@inv:   pha                         ; and the same in inverse
        and #$3F
        ldy CH
        sta (BASL),y
        jsr $FBF4                   ; ADVANCE
        pla
        clc
        adc #1
        cmp #$E0
        bne @inv
        jsr CROUT
        jmp wait_key

text_intro:
        .byte "TEXT: 40 COLUMNS BY 24 ROWS.", $8D, $8D
        .byte "NORMAL TEXT, ", 0
inverse_text:
        .byte "INVERSE TEXT", 0
flash_text:
        .byte "FLASHING TEXT", 0
charset_text:
        .byte "THE CHARACTER SET:", $8D, 0

; ---- 2: low-resolution colours ------------------------------------------------

lores_demo:
        jsr SETGR                   ; graphics above four rows of text
        lda #0
        sta COUNT
@bar:   lda COUNT                   ; colour n fills columns 2n+4, 2n+5
        jsr SETCOL
        lda COUNT
        asl a
        adc #4
        tay
        lda #39
        sta V2
        lda #0
        jsr VLINE
        iny
        lda #0
        jsr VLINE
        inc COUNT
        lda COUNT
        cmp #16
        bne @bar
        lda #15                     ; a white frame round the bars
        jsr SETCOL
        lda #39
        sta H2
        ldy #0
        lda #0
        jsr HLINE
        ldy #0
        lda #39
        jsr HLINE
        jsr HOME                    ; the four text rows, from their start
        ldx #<lores_text
        ldy #>lores_text
        jsr print_string
        jsr wait_key
        lda TXTSET
        rts

lores_text:
        .byte "LOW RESOLUTION: 40 BY 48 BLOCKS IN", $8D
        .byte "16 COLOURS, WITH 4 ROWS OF TEXT BELOW.", $8D, 0

; ---- 4: a page for the printer ----------------------------------------------

print_page:
        jsr HOME
        ldx #<printing_text
        ldy #>printing_text
        jsr print_string
        ldx #<page_text
        ldy #>page_text
        jsr send_string
        bit counter_state
        bmi @table
        ldx #<page_count
        ldy #>page_count
        jsr send_string
        lda COUNTER_VALUE
        sta NUMBER
        lda COUNTER_VALUE + 1
        sta NUMBER + 1
        lda #<send_byte             ; the number goes to the printer too
        sta print_hook + 1
        lda #>send_byte
        sta print_hook + 2
        jsr print_number
        lda #<COUT
        sta print_hook + 1
        lda #>COUT
        sta print_hook + 2
        jsr times_word
        jsr send_string
        lda #K_CR
        jsr send_byte
@table: lda #1                      ; a table of squares, 1 to 12
        sta COUNT
@row:   lda COUNT
        sta NUMBER
        lda #0
        sta NUMBER + 1
        lda #<send_byte
        sta print_hook + 1
        lda #>send_byte
        sta print_hook + 2
        jsr send_space
        jsr print_number
        ldx #<squared_text
        ldy #>squared_text
        jsr send_string
        lda #0                      ; NUMBER := COUNT * COUNT
        sta NUMBER
        sta NUMBER + 1
        ldx COUNT
@add:   lda NUMBER
        clc
        adc COUNT
        sta NUMBER
        bcc @more
        inc NUMBER + 1
@more:  dex
        bne @add
        jsr print_number
        lda #K_CR
        jsr send_byte
        lda #<COUT
        sta print_hook + 1
        lda #>COUT
        sta print_hook + 2
        inc COUNT
        lda COUNT
        cmp #13
        bne @row
        ldx #<page_end
        ldy #>page_end
        jsr send_string
        ldx #<printed_text
        ldy #>printed_text
        jsr print_string
        jmp wait_key

send_space:
        lda #K_SPACE
; A return goes out with a line feed behind it, as the card's own driver
; sends them, so the page reads as lines wherever the card adds none.
send_byte:
        sta PRINTER
        cmp #$8D
        bne @sent
        lda #$8A
        sta PRINTER
        lda #$8D
@sent:  rts

; Sends the string at X (low), Y (high) to the printer.
send_string:
        stx TEXTPTR
        sty TEXTPTR + 1
        ldy #0
@next:  lda (TEXTPTR),y
        beq @done
        jsr send_byte
        iny
        bne @next
@done:  rts

printing_text:
        .byte "PRINTING A PAGE ON THE PRINTER CARD", $8D
        .byte "IN SLOT 1...", $8D, 0
printed_text:
        .byte $8D, "DONE: THE PAGE IS IN THE PRINTER'S FILE.", $8D, 0
page_text:
        .byte "TESSARY DEMONSTRATION PAGE", $8D
        .byte "==========================", $8D, $8D
        .byte "THIS PAGE WAS SENT BYTE BY BYTE TO THE", $8D
        .byte "PRINTER CARD IN SLOT 1.", $8D, $8D, 0
page_count:
        .byte "THE DISK HAS BEEN STARTED ", 0
squared_text:
        .byte " SQUARED IS ", 0
page_end:
        .byte $8D, "END OF THE PAGE.", $8D, 0

; ---- 5: 80 columns (IIe) ---------------------------------------------------

eighty_demo:
        lda #K_CR                   ; PR#3: the firmware takes the screen
        jsr C3_INIT
        ldx #<eighty_text
        ldy #>eighty_text
        jsr print_string
        ldx #1                      ; a ruler: 1234567890123...
@ruler: txa
@ten:   cmp #10
        bcc @digit
        sbc #10
        bcs @ten
@digit: ora #'0'
        jsr COUT
        inx
        cpx #80
        bne @ruler
        jsr CROUT
        jsr SETINV
        ldx #<eighty_inverse
        ldy #>eighty_inverse
        jsr print_string
        jsr SETNORM
        jsr CROUT
        jsr wait_key
        lda #K_QUIT80               ; back to 40 columns
        jmp COUT

eighty_text:
        .byte "80 COLUMNS: EVEN COLUMNS LIVE IN AUXILIARY MEMORY, ODD ONES IN MAIN MEMORY.", $8D
        .byte "Lower case shows as lower case here.", $8D, $8D, 0
eighty_inverse:
        .byte "Inverse text, in 80 columns", 0

; ---- Helpers ----------------------------------------------------------------------

wait_key:
        ldx #<key_text
        ldy #>key_text
        jsr print_string
        jmp RDKEY

key_text:
        .byte $8D, "PRESS A KEY FOR THE MENU.", 0

; Prints the string at X (low), Y (high) through COUT; it ends with a 0.
print_string:
        stx TEXTPTR
        sty TEXTPTR + 1
        ldy #0
@next:  lda (TEXTPTR),y
        beq @done
        jsr COUT
        iny
        bne @next
@done:  rts

; Prints NUMBER (16 bits) in decimal without leading zeros, through
; print_hook (COUT unless the printer is being fed).
print_number:
        lda #0
        sta COUNT2                  ; digits printed so far
        ldx #4
pn_place: ldy #0                      ; count how often this power of ten fits
pn_fit:   lda NUMBER
        sec
        sbc tens_low,x
        pha
        lda NUMBER + 1
        sbc tens_high,x
        bcc pn_digit
        sta NUMBER + 1
        pla
        sta NUMBER
        iny
        bne pn_fit
pn_digit: pla
        tya
        bne pn_show
        cpx #0
        beq pn_show                   ; the last digit always shows
        lda COUNT2
        beq pn_skip
        lda #0
pn_show:  inc COUNT2
        txa
        pha
        tya
        ora #'0'
print_hook:
        jsr COUT
        pla
        tax
pn_skip:  dex
        bpl pn_place
        rts

tens_low:  .byte <1, <10, <100, <1000, <10000
tens_high: .byte >1, >10, >100, >1000, >10000
