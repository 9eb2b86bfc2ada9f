# MCBWALK.COM: writes DOS's memory chain to standard output, one line per memory control block
# ("M 0A2B owner 0A2C size 0123 sum 4F1C": type, segment, owner, size in paragraphs, and a sum
# of the block's bytes, all hexadecimal; "sum ----" for free blocks and its own, whose contents
# mean nothing), from the first block to the one marked 'Z', and exits with status 0. A block
# marked neither 'M' nor 'Z', or one reaching past A000h, ends the walk with "BROKEN" and
# status 1. It first gives back all of its own block but its code, so that the free memory it
# was loaded into shows as a free block after its own.
    .code16
    .text
    .globl _start
_start:
    cld
    mov $stackTop, %sp
    mov $programEnd + 15, %bx
    shr $4, %bx
    mov $0x4A, %ah
    int $0x21

    mov $0x52, %ah
    int $0x21
    mov %es:-2(%bx), %ax
    push %ds
    pop %es

walk:
    cmp $0xA000, %ax
    jae broken
    mov %ax, %fs
    mov %fs:0, %dl
    cmp $'M', %dl
    je 1f
    cmp $'Z', %dl
    jne broken
1:  mov %dl, lineType
    mov %ax, %si
    mov $lineSegment, %di
    call hex4
    mov %fs:1, %ax
    mov $lineOwner, %di
    call hex4
    mov %fs:3, %ax
    mov $lineSize, %di
    call hex4
    # Free blocks and its own hold nothing that must stay; the rest are summed.
    movl $0x2D2D2D2D, lineSum
    mov %fs:1, %ax
    test %ax, %ax
    jz 3f
    mov %cs, %bx
    cmp %bx, %ax
    je 3f
    mov %si, %ax
    inc %ax
    mov %fs:3, %bx
    call sumBlock
    mov %dx, %ax
    mov $lineSum, %di
    call hex4
3:
    mov $lineText, %dx
    mov $lineEnd - lineText, %cx
    call write

    # The next block follows this one's header and its paragraphs.
    mov %si, %ax
    inc %ax
    add %fs:3, %ax
    jc broken
    cmp $0xA000, %ax
    ja broken
    cmpb $'Z', %fs:0
    jne walk
    mov $0x4C00, %ax
    int $0x21

broken:
    mov $brokenText, %dx
    mov $brokenEnd - brokenText, %cx
    call write
    mov $0x4C01, %ax
    int $0x21


# Returns in DX a sum, rotated at each byte, of the BX paragraphs from segment AX.
sumBlock:
    xor %dx, %dx
    test %bx, %bx
    jz 3f
1:  mov %ax, %gs
    xor %di, %di
2:  movzbw %gs:(%di), %cx
    rol $1, %dx
    add %cx, %dx
    inc %di
    cmp $16, %di
    jb 2b
    inc %ax
    dec %bx
    jnz 1b
3:  ret

    .include "dos_output.inc"

lineText:
lineType:
    .ascii "? "
lineSegment:
    .ascii "0000 owner "
lineOwner:
    .ascii "0000 size "
lineSize:
    .ascii "0000 sum "
lineSum:
    .ascii "0000\r\n"
lineEnd:
brokenText:
    .ascii "BROKEN\r\n"
brokenEnd:

    .balign 2
    .space 256
stackTop:
programEnd:
