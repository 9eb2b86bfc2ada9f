# Start-up of ZENTOR.COM. DOS loads a .COM at offset 100h with CS, DS, ES and SS all on the
# program segment prefix and SP near the top of the segment. The compiled code addresses the
# stack through ESP, so its upper half is cleared; the BSS is cleared, then the program runs.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb
    calll zentorDosMain
    # Back here only on DOS 1, which has no function 4Ch: the old way home.
    int $0x20
