# Start-up of ZENTOR.COM. DOS loads a .COM at offset 100h with CS, DS, ES and SS all on the
# program segment prefix, in the largest free block, which may be smaller than the segment. The
# program uses no memory beyond that block: its end (the PSP's word at 2) is read before anything
# is written, and when code, data and stack do not fit, the program says "Out of memory" and
# leaves. Otherwise the stack goes to the top of what the program may use, the string space
# between the BSS and the stack gets what is left (up to its size in a whole segment), the BSS
# is cleared, and the program runs with the string space's size in EAX. The compiled code
# addresses the stack through ESP, so its upper half is cleared.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    # No interrupt until the stack is the program's own: the loader's may lie beyond the block.
    cli
    cld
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
    # Back here only on DOS 1, which has no function 4Ch: the old way home.
    int $0x20

# Nothing of the program's data is touched: the message is part of the loaded program. The
# stack DOS set may lie beyond the block (DOSBox puts it at FFFEh whatever the block), so the
# call's few bytes go to the command tail in the program segment prefix, the block's own.
outOfMemory:
    mov $0x100, %sp
    sti
    mov $0x4000, %ax
    mov $1, %bx
    mov $outOfMemoryText, %dx
    mov $outOfMemoryEnd - outOfMemoryText, %cx
    int $0x21
    mov $0x4CFF, %ax
    int $0x21
    int $0x20
outOfMemoryText:
    .ascii "\r\nOut of memory\r\n"
outOfMemoryEnd:
