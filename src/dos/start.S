# Start-up of ZENTOR.COM. DOS loads a .COM at offset 100h with CS, DS, ES and SS all on the
# program segment prefix, in the largest free block, which may be smaller than the segment. The
# program runs only on a 386 or later, so its first instructions, up to zentorProcessorChecked,
# are 8086 code that tells the processor by its FLAGS and, on an older one, says so and leaves.
# The program uses no memory beyond its block: its end (the PSP's word at 2) is read before
# anything is written, and when code, data and stack do not fit, the program says "Out of
# memory" and leaves. Otherwise the stack goes to the top of what the program may use, the
# string space between the BSS and the stack gets what is left (up to its size in a whole
# segment), the BSS is cleared, and the program runs with the string space's size in EAX. The
# compiled code addresses the stack through ESP, so its upper half is cleared.
    .code16
    .section .startup, "ax"

# The flags the check tries to set: IOPL 3 and NT, which only a 386 or later can set in real
# mode. A test build gives 0, which a 386 keeps as a 286 would, to run the refusal for real.
    .ifndef zentorFlagsTried
    .set zentorFlagsTried, 0x7000
    .endif

    .globl _start
_start:
    # No interrupt until the stack is the program's own: the loader's may lie beyond the block
    # (DOSBox puts it at FFFEh whatever the block). Until then the few bytes pushed go to the
    # command tail in the program segment prefix, the block's own, which the program never reads.
    cli
    cld
    mov $0x100, %sp
    pushf
    mov $zentorFlagsTried, %ax
    push %ax
    popf
    pushf
    pop %ax
    popf
    # An 8086 or 80186 reads bits 12-15 as set (the sign), a 286 in real mode as clear (zero);
    # AND clears the overflow flag, so JG is taken only on neither, a 386 or later.
    and $0xF000, %ax
    jg zentorProcessorChecked
    mov $tooOldText, %dx
    mov $tooOldEnd - tooOldText, %cx
# Writes CX bytes at DX, the program's one-line report, and ends with status 255.
report:
    sti
    mov $0x4000, %ax
    mov $1, %bx
    int $0x21
    mov $0x4CFF, %ax
    int $0x21
    # Back here only on DOS 1, which has no function 4Ch: the old way home.
    int $0x20

    .globl zentorProcessorChecked
zentorProcessorChecked:
    mov 2, %ax
    mov %cs, %bx
    sub %bx, %ax
    movzwl %ax, %eax
    shll $4, %eax
    cmpl $0x10000, %eax
    jbe 1f
    movl $0x10000, %eax
1:  subl $zentorStackBytes, %eax
    jb outOfMemory
    subl $zentorStringSpace, %eax
    jb outOfMemory
    # EAX is now the room for the string space; the stack lies right above it.
    leal zentorStringSpace(%eax), %ebx
    addl $zentorStackBytes - 4, %ebx
    movl %ebx, %esp
    sti
    cmpl $zentorStringSpaceMost, %eax
    jbe 2f
    movl $zentorStringSpaceMost, %eax
2:  mov %ax, %si
    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb
    movzwl %si, %eax
    calll zentorDosMain
    int $0x20

# Nothing of the program's data is touched: the message is part of the loaded program, and the
# stack is still the one in the command tail.
outOfMemory:
    mov $outOfMemoryText, %dx
    mov $outOfMemoryEnd - outOfMemoryText, %cx
    jmp report

# The two reports share the line end between them.
outOfMemoryText:
    .ascii "\r\nOut of memory"
tooOldText:
    .ascii "\r\n"
outOfMemoryEnd:
    .ascii "ZENTOR needs a 386 or later processor\r\n"
tooOldEnd:
