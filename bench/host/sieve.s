; The machine bench's workload: a sieve of Eratosthenes over 8192 flags at
; $6000-$7FFF (the odd numbers 3 to 16385), again and again, with the count
; of primes shown in the first two bytes of the text screen after each pass.
; Plain RAM work, as most programs do most of the time.

FLAGS      = $6000
FLAG_PAGES = $20
TEXT_PAGE  = $0400
ptr        = $00        ; the flag being looked at or struck out
step       = $02        ; the prime being struck out: 2 * index + 3
index      = $04
count      = $06
passes     = $08

        .segment "PROGRAM"
reset:  cld
        ldx #$FF
        txs
pass:   lda #<FLAGS             ; every number a prime to begin with
        sta ptr
        lda #>FLAGS
        sta ptr+1
        ldx #FLAG_PAGES
        ldy #0
        lda #1
clear:  sta (ptr),y
        iny
        bne clear
        inc ptr+1
        dex
        bne clear
        lda #0
        sta index
        sta index+1
        sta count
        sta count+1
outer:  clc                     ; ptr = FLAGS + index
        lda index
        adc #<FLAGS
        sta ptr
        lda index+1
        adc #>FLAGS
        sta ptr+1
        lda (ptr),y             ; Y stays 0
        beq next
        lda index               ; step = 2 * index + 3
        asl a
        sta step
        lda index+1
        rol a
        sta step+1
        clc
        lda step
        adc #3
        sta step
        bcc strike
        inc step+1
strike: clc                     ; every step-th flag after this one
        lda ptr
        adc step
        sta ptr
        lda ptr+1
        adc step+1
        sta ptr+1
        cmp #>(FLAGS + FLAG_PAGES * $100)
        bcs counted
        lda #0
        sta (ptr),y
        jmp strike
counted:
        inc count
        bne next
        inc count+1
next:   inc index
        bne :+
        inc index+1
:       lda index+1
        cmp #FLAG_PAGES
        bne outer
        lda count
        sta TEXT_PAGE
        lda count+1
        sta TEXT_PAGE+1
        inc passes
        jmp pass

nothing:
        rti

        .segment "VECTORS"
        .word nothing, reset, nothing
