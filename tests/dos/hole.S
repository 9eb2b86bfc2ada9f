# HOLE.COM n: stays resident and leaves exactly one free block of n KiB, followed by memory it
# holds, so that the next program DOS loads gets that block less its environment copy.
# It keeps itself small, takes a block of n KiB, takes everything else that is free (and clears
# it), then gives the n KiB back. On success it writes the hole's segment and size in
# paragraphs and exits resident with status 0; with a bad argument or too little memory it
# writes why, gives back what it took and exits with status 1.
    .code16
    .text
    .globl _start
_start:
    cld
    # The stack goes inside the part of the program that stays resident.
    mov $stackTop, %sp

    # The hole's size: the decimal number on the command line, 1 to 1023 KiB.
    mov $0x81, %si
    movzbw 0x80, %cx
    xor %bx, %bx
    xor %dx, %dx
parse:
    jcxz parsed
    lodsb
    dec %cx
    cmp $' ', %al
    je parse
    cmp $'\t', %al
    je parse
    cmp $'\r', %al
    je parsed
    sub $'0', %al
    cmp $9, %al
    ja usage
    cbw
    imul $10, %bx, %bx
    add %ax, %bx
    cmp $1023, %bx
    ja usage
    inc %dx
    jmp parse
parsed:
    test %dx, %dx
    jz usage
    test %bx, %bx
    jz usage
    shl $6, %bx
    mov %bx, holeParagraphs

    # Only the program itself stays: the rest of its block goes back to DOS.
    mov $programEnd + 15, %bx
    shr $4, %bx
    mov $0x4A, %ah
    int $0x21
    jc noMemory

    mov holeParagraphs, %bx
    mov $0x48, %ah
    int $0x21
    jc noMemory
    mov %ax, holeSegment

    # Everything else that is free is taken, block by block, largest first.
takeRest:
    mov $0xFFFF, %bx
    mov $0x48, %ah
    int $0x21
    jnc takeRest
    test %bx, %bx
    jz allTaken
    mov %bx, %dx
    mov $0x48, %ah
    int $0x21
    jc noMemory
    # Cleared, what it holds shows any other program's stray write there; the word of zero that
    # DOS puts at offset FFFEh of a .COM program's segment, which may lie here, changes nothing.
1:  mov %ax, %es
    xor %di, %di
    mov $8, %cx
    push %ax
    xor %ax, %ax
    rep stosw
    pop %ax
    inc %ax
    dec %dx
    jnz 1b
    jmp takeRest
allTaken:

    mov holeSegment, %es
    mov $0x49, %ah
    int $0x21
    jc noMemory
    push %ds
    pop %es

    mov $doneHole, %di
    mov holeSegment, %ax
    call hex4
    mov $doneSize, %di
    mov holeParagraphs, %ax
    call hex4
    mov $doneText, %dx
    mov $doneEnd - doneText, %cx
    call write

    # A resident program keeps no handle open: whatever its output went to gets closed.
    xor %bx, %bx
closeHandles:
    mov $0x3E, %ah
    int $0x21
    inc %bx
    cmp $5, %bx
    jb closeHandles

    mov $programEnd + 15, %dx
    shr $4, %dx
    mov $0x3100, %ax
    int $0x21

usage:
    mov $usageText, %dx
    mov $usageEnd - usageText, %cx
    jmp failWith
noMemory:
    mov $noMemoryText, %dx
    mov $noMemoryEnd - noMemoryText, %cx
failWith:
    push %ds
    pop %es
    call write
    # DOS gives back every block the program holds when it ends without staying resident.
    mov $0x4C01, %ax
    int $0x21


    .include "dos_output.inc"

doneText:
    .ascii "hole at "
doneHole:
    .ascii "0000, "
doneSize:
    .ascii "0000 paragraphs free\r\n"
doneEnd:
usageText:
    .ascii "usage: HOLE kib (1 to 1023)\r\n"
usageEnd:
noMemoryText:
    .ascii "HOLE: the memory for the hole could not be arranged\r\n"
noMemoryEnd:

    .balign 2
holeParagraphs:
    .word 0
holeSegment:
    .word 0
    .space 256
stackTop:
programEnd:
