# DEVPROBE.COM: shows what DOS itself raises on a device-level failure, for the test to know what
# the program met there.
#
#   DEVPROBE F d      asks for the free space of drive d (function 36h)
#   DEVPROBE C path   creates the file (3Ch) and closes it
#   DEVPROBE W path   opens the existing file for writing (3D01h), writes one byte and closes it
#
# Its own INT 24h handler notes AH, AL, the critical-error code (the low byte of DI) and the
# extended error (function 59h, asked there while DOS still holds it), and answers fail where AH
# allows it, else ignore. It writes one line for each INT 24h ("raised AH=39 AL=01 CODE=00
# EXTENDED=0013", hexadecimal), then one for each call ("call 3C CARRY=1 AX=0005", with
# "FREE=bytes" after a free space that DOS gave), and ends with status 0; with a bad argument it
# says so and ends with status 1.
    .code16
    .text
    .globl _start
_start:
    cld
    mov $0x2524, %ax
    mov $handler, %dx
    int $0x21

    # The operation's letter, then its argument, from the command line.
    mov $0x81, %si
    movzbw 0x80, %cx
    add %si, %cx
    mov %cx, %bx
    movb $0, (%bx)
    call skipBlanks
    lodsb
    or $0x20, %al
    mov %al, operation
    call skipBlanks
    mov %si, argument
1:  mov (%si), %al
    cmp $' ', %al
    jbe 2f
    inc %si
    jmp 1b
2:  movb $0, (%si)
    cmp argument, %si
    je usage
    mov operation, %al
    cmp $'f', %al
    je freeSpace
    cmp $'c', %al
    je create
    cmp $'w', %al
    je writeOne
usage:
    mov $usageText, %dx
    mov $usageEnd - usageText, %cx
    mov $1, %bx
    mov $0x40, %ah
    int $0x21
    mov $0x4C01, %ax
    int $0x21

freeSpace:
    mov argument, %bx
    mov (%bx), %dl
    and $0xDF, %dl
    sub $'A' - 1, %dl
    mov $0x36, %ah
    call service
    cmp $0xFFFF, %ax
    je done
    # AX sectors a cluster, BX free clusters, CX bytes a sector.
    mul %cx
    mul %bx
    push %dx
    push %ax
    mov textEnd, %di
    mov $freeLabel, %si
    call copy
    pop %eax
    call decimal
    call endLine
    jmp done

create:
    mov argument, %dx
    xor %cx, %cx
    mov $0x3C, %ah
    call service
    jc done
    mov %ax, %bx
    mov $0x3E, %ah
    call service
    jmp done

writeOne:
    mov argument, %dx
    mov $0x3D01, %ax
    call service
    jc done
    mov %ax, handle
    mov handle, %bx
    mov $1, %cx
    mov $operation, %dx
    mov $0x40, %ah
    call service
    mov handle, %bx
    mov $0x3E, %ah
    call service

done:
    mov $text, %dx
    mov textEnd, %cx
    sub %dx, %cx
    mov $1, %bx
    mov $0x40, %ah
    int $0x21
    mov $0x4C00, %ax
    int $0x21

# INT 21h with AH (and the other registers as given), noted as "call AH CARRY=c AX=value"; the
# carry, AX, BX, CX and DX come back as DOS gave them.
service:
    mov %ah, calledFunction
    int $0x21
    pushf
    push %ax
    push %bx
    push %cx
    push %dx
    mov %sp, %bp
    mov textEnd, %di
    mov $callLabel, %si
    call copy
    mov calledFunction, %al
    call hex2
    mov $carryLabel, %si
    call copy
    mov $'0', %al
    testb $1, 8(%bp)
    jz 1f
    mov $'1', %al
1:  stosb
    mov $axLabel, %si
    call copy
    mov 6(%bp), %ax
    call hex4
    call endLine
    pop %dx
    pop %cx
    pop %bx
    pop %ax
    popf
    ret

# The handler, on DOS's stack: the failure noted as a line of the text, and the answer in AL.
handler:
    push %bx
    push %cx
    push %dx
    push %si
    push %di
    push %bp
    push %ds
    push %es
    mov %cs, %bx
    mov %bx, %ds
    mov %bx, %es
    mov %ax, raisedAx
    mov %di, raisedDi
    mov $0x59, %ah
    xor %bx, %bx
    int $0x21
    push %cs
    pop %ds
    push %cs
    pop %es
    mov %ax, raisedExtended
    cld
    mov textEnd, %di
    mov $raisedLabel, %si
    call copy
    mov raisedAx+1, %al
    call hex2
    mov $alLabel, %si
    call copy
    mov raisedAx, %al
    call hex2
    mov $codeLabel, %si
    call copy
    mov raisedDi, %al
    call hex2
    mov $extendedLabel, %si
    call copy
    mov raisedExtended, %ax
    call hex4
    call endLine
    mov %di, textEnd
    mov $3, %al
    testb $8, raisedAx+1
    jnz 1f
    xor %al, %al
1:  pop %es
    pop %ds
    pop %bp
    pop %di
    pop %si
    pop %dx
    pop %cx
    pop %bx
    iret

skipBlanks:
    cmpb $' ', (%si)
    jne 1f
    inc %si
    jmp skipBlanks
1:  ret

# Copies the string at SI, up to its zero, to DI.
copy:
    lodsb
    test %al, %al
    jz 1f
    stosb
    jmp copy
1:  ret

# CR LF at DI, and the end of the text there, where the handler's next line goes.
endLine:
    mov $0x0A0D, %ax
    stosw
    mov %di, textEnd
    ret

# EAX in decimal at DI.
decimal:
    mov $10, %ecx
    xor %bx, %bx
1:  xor %edx, %edx
    div %ecx
    push %dx
    inc %bx
    test %eax, %eax
    jnz 1b
2:  pop %ax
    add $'0', %al
    stosb
    dec %bx
    jnz 2b
    ret

hex2:
    mov $2, %cx
    shl $8, %ax
    jmp 1f
hex4:
    mov $4, %cx
1:  rol $4, %ax
    mov %al, %bl
    and $0x0F, %bl
    add $'0', %bl
    cmp $'9', %bl
    jbe 2f
    add $'A' - '9' - 1, %bl
2:  mov %bl, (%di)
    inc %di
    loop 1b
    ret

usageText:
    .ascii "usage: DEVPROBE F drive | C path | W path\r\n"
usageEnd:
raisedLabel:
    .asciz "raised AH="
alLabel:
    .asciz " AL="
codeLabel:
    .asciz " CODE="
extendedLabel:
    .asciz " EXTENDED="
callLabel:
    .asciz "call "
carryLabel:
    .asciz " CARRY="
axLabel:
    .asciz " AX="
freeLabel:
    .asciz "FREE="

    .balign 2
operation:
    .byte 0, 0
argument:
    .word 0
handle:
    .word 0
calledFunction:
    .byte 0
    .balign 2
raisedAx:
    .word 0
raisedDi:
    .word 0
raisedExtended:
    .word 0
textEnd:
    .word text
text:
