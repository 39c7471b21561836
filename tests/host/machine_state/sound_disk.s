; A boot disk that plays while it reads: the boot sector starts the sound
; card in slot 4 (a tone on the first chip's voice A, and the first VIA's
; timer 1 free-running with its interrupt on, counted by a handler), then
; reads the sectors of track 0 one after another for ever through the
; Disk II boot ROM's sector reader.

        .setcpu "6502"

buffer_page := $27          ; the sector reader's buffer, high byte
slot16      := $2B
sector      := $3D
ACC         := $45          ; where the system ROM's interrupt entry keeps A
IRQLOC      := $03FE

started     := $0280        ; $A5 once the card plays
ticks       := $0281        ; timer interrupts taken
SECTOR_PAGE = $10           ; every sector lands in $1000-$10FF

; The card's first VIA; its port A drives the sound chip's bus, port B bits
; 0-2 its BC1, BDIR and /RESET lines.
VIA_ORB     := $C400
VIA_ORA     := $C401
VIA_DDRB    := $C402
VIA_DDRA    := $C403
VIA_T1CL    := $C404
VIA_T1CH    := $C405
VIA_ACR     := $C40B
VIA_IER     := $C40E
CHIP_RESET    = $00
CHIP_INACTIVE = $04
CHIP_WRITE    = $06
CHIP_LATCH    = $07
TIMER_PERIOD  = 12000       ; cycles between interrupts

READ_SECTOR := $C65C        ; the boot ROM's sector reader, slot 6

        .segment "BOOT"
        .byte 1             ; the boot ROM loads this one sector
        lda started
        cmp #$A5
        beq next_sector
        sei
        lda #<tick
        sta IRQLOC
        lda #>tick
        sta IRQLOC + 1
        lda #$FF
        sta VIA_DDRA
        lda #$07
        sta VIA_DDRB
        lda #CHIP_RESET
        sta VIA_ORB
        lda #CHIP_INACTIVE
        sta VIA_ORB
        ldy #0
@chip:  lda chip_settings,y     ; register number
        sta VIA_ORA
        lda #CHIP_LATCH
        sta VIA_ORB
        lda #CHIP_INACTIVE
        sta VIA_ORB
        lda chip_settings + 1,y ; its value
        sta VIA_ORA
        lda #CHIP_WRITE
        sta VIA_ORB
        lda #CHIP_INACTIVE
        sta VIA_ORB
        iny
        iny
        cpy #chip_settings_end - chip_settings
        bne @chip
        lda #$40            ; timer 1 free-running
        sta VIA_ACR
        lda #$C0            ; its interrupt on
        sta VIA_IER
        lda #<TIMER_PERIOD
        sta VIA_T1CL
        lda #>TIMER_PERIOD
        sta VIA_T1CH
        lda #$A5
        sta started
        cli
; The next sector of track 0 into the sector page; the reader comes back here.
next_sector:
        lda sector
        and #$0F
        sta sector
        lda #SECTOR_PAGE
        sta buffer_page
        ldx slot16
        jmp READ_SECTOR

; Reading timer 1's low counter lets go of the interrupt.
tick:   lda VIA_T1CL
        inc ticks
        lda ACC
        rti

; Voice A: a tone of period $0123 at full volume, the other voices quiet.
chip_settings:
        .byte 0, $23, 1, $01, 7, $3E, 8, $0F
chip_settings_end:
