; Printer driver in the printer card's slot ROM.
;
; The Apple enters it through the output hook CSW ($36/$37) after PR#s:
; first at $Cs00, which sets the driver up and moves the hook to $Cs02,
; then at $Cs02 for every character, with the character in A. A, X and Y
; come back unchanged. The code runs in any slot: it finds its own from a
; return address on the stack and keeps its state in the slot's screen holes.
;
; Each byte for the printer is a store to the card's data port, $C080+s*16.
; A command character (control-I at first) followed by digits sets the line
; width; followed by H-O it sets the option flags:
;   bit 7  echo on the screen; bit 0  line feed after each carriage return.

        .setcpu "6502"

ch            = $24         ; screen cursor column
csw_low       = $36         ; output hook, low byte
char          = $45         ; A as the monitor's register save keeps it
iosave        = $FF4A       ; monitor: keep A, X, Y, P in $45-$48
iorest        = $FF3F       ; monitor: bring them back
cout1         = $FDF0       ; monitor screen output

; Screen holes $0578+s and so on. X holds $Cs, the page of the slot ROM,
; so each is addressed as (hole - $C0),X.
width         = $0578-$C0   ; line width
number        = $05F8-$C0   ; digits entered after the command character
command_mode  = $0678-$C0   ; bit 7: the last character was a command
command_char  = $06F8-$C0
flags         = $0778-$C0
column        = $07F8-$C0   ; printer column

data_port     = $C080       ; indexed by slot*16

        .segment "SLOTROM"

; With the carry set, $90 is a BCC that is not taken and swallows the CLC
; behind it; entered at $Cs02, the CLC runs. So the carry tells the first
; call from the others.
first_call:
        sec
        .byte   $90
later_calls:
        clc

        ; Our slot: the high byte of the return address that the RTS of
        ; iosave leaves just below the stack pointer. An interrupt in between
        ; would push the same $Cs there. iosave keeps the carry.
        jsr     iosave
        tsx
        lda     $0100,x
        tax                     ; X = $Cs
        bcc     have_state

        lda     #$89            ; control-I; echo and line feeds on
        sta     command_char,x
        sta     flags,x
        lda     #40
        sta     width,x
        lda     #$00
        sta     command_mode,x
        sta     column,x
        lda     #<later_calls
        sta     csw_low

have_state:
        txa
        asl     a
        asl     a
        asl     a
        asl     a
        tay                     ; Y = slot*16: $Cs shifted left four times

        lda     command_mode,x
        bmi     in_command
        lda     char
        eor     command_char,x
        asl     a               ; bit 7 does not matter
        bne     print
        sta     number,x        ; the command character is not printed
        beq     keep_command

in_command:
        lda     char
        and     #$7F
        cmp     #$0D
        beq     command_return
        eor     #'0'            ; digits become 0-9, H-O become $78-$7F
        cmp     #10
        bcc     digit
        sbc     #$78            ; carry is set: A was 10 or more
        cmp     #8
        bcc     flag_letter
        lda     char            ; anything else is the new command character
        and     #$9F
        sta     command_char,x
        bcs     end_command     ; carry still set from the compare

flag_letter:
        ; H..O is 0..7: AND mask $3C + n/2, then XOR $81 for I, K, M and O.
        lsr     a
        ora     #$3C
        and     flags,x
        bcc     store_flags
        eor     #$81
store_flags:
        sta     flags,x
end_command:
        lsr     command_mode,x  ; bit 7 off
        bpl     done            ; characters of a command are not shown

digit:
        sta     width,x         ; number := number*10 + digit, width too
        lda     number,x
        asl     a
        asl     a
        adc     number,x
        asl     a
        adc     width,x
        sta     number,x
        sta     width,x
keep_command:
        sec
        ror     command_mode,x  ; bit 7 on
        bmi     done

command_return:
        lsr     command_mode,x  ; a return ends command mode and is printed

print:
        ; Without echo, CH follows the printer: move it up to a tab stop
        ; the printer has passed.
        lda     flags,x
        bmi     send_next
        lda     ch
        cmp     #17
        bcs     send_next
        cmp     column,x
        bcs     send_next
        ora     #$F0
        and     column,x
        adc     ch              ; carry is clear from the compare
        sta     ch

        ; Spaces up to CH (a tab on the screen), then the character itself.
send_next:
        lda     column,x
        cmp     ch
        lda     char
        bcs     send_byte       ; carry set: this is the character
        and     #$80
        ora     #$20
send_byte:
        sta     data_port,y
        and     #$60            ; control characters take no column
        beq     sent
        inc     column,x
sent:
        bcc     send_next

        lda     char
        asl     a               ; bit 7 does not matter
        cmp     #$0D*2
        bne     tracking
        lda     #$00            ; a return starts a new line; CH follows
        sta     column,x        ; below, or the screen output moves it
        lda     flags,x
        lsr     a
        bcc     tracking
        lda     char
        eor     #$07            ; $0D becomes $0A, keeping bit 7
        sta     data_port,y

tracking:
        lda     flags,x
        bpl     quiet
        lda     ch              ; echo: show the character on the screen,
        cmp     #40             ; unless the cursor is past its edge
        bcs     far_from_end
        lda     char
        jsr     cout1
done:
        jmp     iorest

quiet:
        ; Without echo, near the end of the printer's line CH stands as far
        ; from column 39 as the printer is from the width, so the Apple's
        ; own formatting wraps where the printer does. After a return the
        ; column is 0, so this leaves CH at 0 for any width above 7.
        lda     width,x
        sec
        sbc     column,x
        cmp     #8
        bcs     far_from_end
        eor     #$FF            ; carry clear: 255 - d + 40 = 39 - d,
        adc     #40             ; with a carry out
        bcs     set_ch
far_from_end:
        lda     #$00
set_ch:
        sta     ch              ; 0 or 32-39: plus either way
        bpl     done
