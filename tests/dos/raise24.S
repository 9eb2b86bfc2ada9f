# RAISE24.COM: makes a device-level failure happen under DOSBox, which never raises INT 24h itself.
#
#   RAISE24 ah code extended [times]    (hexadecimal) stays resident, hooked into INT 21h
#   RAISE24                             writes what the resident copy saw to standard output
#
# Resident, it waits for the first open for writing (function 3Dh with AL & 3 not 0) and raises
# INT 24h there as DOS does for a failed disk access: AH is the given allowed-action bits with bit
# 0 (a write) set, AL the drive of the file, the low byte of DI the given critical-error code and
# BP:SI a block device's header, on a stack of its own holding the caller's registers as DOS
# leaves them. Every other register carries a mark, the upper halves too, and what the handler
# gives back is recorded. While the handler runs, function 59h is answered with the given
# extended error (0: DOS answers it), so that a sharing violation can be made. Then the answer is
# carried out as DOS carries it out: retry raises INT 24h again, up to the given number of times
# in all (1 unless given), and after that goes to DOS with the open; ignore goes to DOS with the
# open as well; fail makes the open return error 53h with the carry set; abort ends the program
# with status 2. Any other answer is taken as fail.
#
# Installed, it writes nothing and ends resident with status 0; with a bad argument, or when a
# copy is resident already, it says why and ends with status 1. Called without arguments it
# writes the resident copy's record (status 0), or that there is none (status 1).
    .code16
    .text
    .globl _start
_start:
    jmp start

# The resident copy is known by this, at the same offset in its segment as in this one.
signature:
    .ascii "RAISE24 record 1"
signatureEnd:

# What the command line asked for.
allowed:
    .byte 0
code:
    .byte 0
    .balign 2
extended:
    .word 0
times:
    .byte 1

# The state of the hook: armed until the first open for writing, and busy while INT 24h runs.
armed:
    .byte 0
busy:
    .byte 0

# The record. It runs from recordStart to recordEnd, so that a second copy can take it whole.
    .balign 4
recordStart:
installVectors:             # INT 23h and 24h as they were at the installation
    .long 0, 0
raisedVector:               # INT 24h when it was raised
    .long 0
callerReturn:               # where the open was called from (offset, segment)
    .word 0, 0
openAccess:
    .byte 0
drive:
    .byte 0
raisedCount:
    .byte 0
askedExtended:              # calls of function 59h while the handler ran
    .byte 0
answers:
    .space 8
openName:
    .space 80
# The registers as they went to the handler and as each of the first four raises gave them back:
# EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, then SS, DS, ES, FS, GS and the flags.
    .set REGISTERS, 48
sent:
    .space REGISTERS
back:
    .space 4 * REGISTERS
recordEnd:

# The caller's registers at the open, in the same layout.
    .balign 4
caller:
    .space REGISTERS
# The registers just after INT 24h returned, before they go to their place in back.
now:
    .space REGISTERS
stackFrame:                 # SP with the caller's registers pushed, as DOS leaves it for INT 24h
    .word 0

oldInt21:
    .word 0, 0

# A block device's header, for BP:SI: no next driver, attribute 0 (a block device), one unit.
    .balign 2
deviceHeader:
    .word 0xFFFF, 0xFFFF, 0x0000, 0, 0
    .byte 1
    .ascii "RAISE24"

# Loads every register, the stack last, from the record at \from.
.macro loadRegisters from
    movl %cs:\from+0, %eax
    movl %cs:\from+4, %ebx
    movl %cs:\from+8, %ecx
    movl %cs:\from+12, %edx
    movl %cs:\from+16, %esi
    movl %cs:\from+20, %edi
    movl %cs:\from+24, %ebp
    mov %cs:\from+38, %fs
    mov %cs:\from+40, %gs
    mov %cs:\from+36, %es
    mov %cs:\from+32, %ss
    movl %cs:\from+28, %esp
    mov %cs:\from+34, %ds
.endm

# Stores every register but the flags in the record at \to.
.macro storeRegisters to
    movl %eax, %cs:\to+0
    movl %ebx, %cs:\to+4
    movl %ecx, %cs:\to+8
    movl %edx, %cs:\to+12
    movl %esi, %cs:\to+16
    movl %edi, %cs:\to+20
    movl %ebp, %cs:\to+24
    movl %esp, %cs:\to+28
    mov %ss, %cs:\to+32
    mov %ds, %cs:\to+34
    mov %es, %cs:\to+36
    mov %fs, %cs:\to+38
    mov %gs, %cs:\to+40
.endm

# The INT 21h hook.
hook:
    cmp $0x59, %ah
    je extendedError
    cmp $0x3D, %ah
    jne toDos
    test $3, %al
    jz toDos
    cmpb $0, %cs:armed
    jne raise
toDos:
    ljmp *%cs:oldInt21

# Function 59h while the handler runs. Given an extended error, the answer is DOS's own in form:
# AX the error, BH, BL and CH a class, action and locus, and CL, DX, SI, DI, BP, DS and ES
# changed, since DOS changes them too.
extendedError:
    cmpb $0, %cs:busy
    je toDos
    incb %cs:askedExtended
    cmpw $0, %cs:extended
    je toDos
    mov %cs:extended, %ax
    mov $0x0D04, %bx
    mov $0x02DE, %cx
    mov $0xDEAD, %dx
    mov %dx, %si
    mov %dx, %di
    mov %dx, %bp
    mov %dx, %ds
    mov %dx, %es
    iret

raise:
    movb $0, %cs:armed
    storeRegisters caller
    mov %al, %cs:openAccess
    mov %sp, %bp
    mov (%bp), %ax
    mov %ax, %cs:callerReturn
    mov 2(%bp), %ax
    mov %ax, %cs:callerReturn+2
    mov 4(%bp), %ax
    mov %ax, %cs:caller+42

    # The file's name, from DS:DX; its drive, from the name or else the current one.
    cld
    push %cs
    pop %es
    mov %dx, %si
    mov $openName, %di
    mov $79, %cx
1:  lodsb
    stosb
    test %al, %al
    loopnz 1b
    movb $0, %es:(%di)
    push %cs
    pop %ds
    mov openName, %al
    cmpb $':', openName+1
    jne 2f
    and $0xDF, %al
    sub $'A', %al
    jmp 3f
2:  mov $0x19, %ah
    int $0x21
3:  mov %al, drive

    # The INT 24h vector as it is now, so that whose handler answered is known.
    xor %ax, %ax
    mov %ax, %es
    movl %es:0x24 * 4, %eax
    movl %eax, raisedVector

    # DOS's stack for the handler: the caller's return and its registers at the call, on top.
    mov %cs, %ax
    mov %ax, %ss
    mov $stackTop, %esp
    pushw %cs:caller+42
    pushw %cs:callerReturn+2
    pushw %cs:callerReturn
    pushw %cs:caller+36
    pushw %cs:caller+34
    pushw %cs:caller+24
    pushw %cs:caller+20
    pushw %cs:caller+16
    pushw %cs:caller+12
    pushw %cs:caller+8
    pushw %cs:caller+4
    pushw %cs:caller+0
    mov %sp, stackFrame

    # What goes to the handler: the failure in AX, DI and BP:SI, marks in all the rest.
    mov allowed, %ah
    or $1, %ah
    mov drive, %al
    movl $0xA1A10000, %ebx
    mov %ax, %bx
    movl %ebx, sent+0
    movl $0xB1B1B2B2, sent+4
    movl $0xC1C1C2C2, sent+8
    movl $0xD1D1D2D2, sent+12
    movl $0x51510000 + deviceHeader, sent+16
    movl $0xE1E1E000, %ebx
    mov code, %bl
    movl %ebx, sent+20
    movl $0xB0B00000, %ebx
    mov %cs, %bx
    movl %ebx, sent+24
    movl $0x5A5A0000, %ebx
    mov stackFrame, %bx
    movl %ebx, sent+28
    mov %cs, sent+32
    movw $0xD5D5, sent+34
    movw $0xE5E5, sent+36
    movw $0xF5F5, sent+38
    movw $0x6565, sent+40

raiseAgain:
    pushf
    popw sent+42
    movb $1, busy
    loadRegisters sent
    int $0x24
    storeRegisters now
    # Back on this stack before anything is pushed: the flags, then the record.
    mov %cs, %ax
    mov %ax, %ss
    movzwl %cs:stackFrame, %esp
    pushf
    popw %cs:now+42
    mov %ax, %ds
    mov %ax, %es
    movb $0, busy
    cld
    movzbw raisedCount, %bx
    mov now, %al
    cmp $8, %bx
    jae 4f
    mov %al, answers(%bx)
4:  cmp $4, %bx
    jae 5f
    imul $REGISTERS, %bx, %di
    add $back, %di
    mov $now, %si
    mov $REGISTERS, %cx
    rep movsb
5:  incb raisedCount

    mov now, %al
    cmp $1, %al
    jne 6f
    mov raisedCount, %bl
    cmp times, %bl
    jb raiseAgain
    jmp passOn
6:  cmp $0, %al
    je passOn
    cmp $2, %al
    je abort

    # Fail: the open returns error 53h, "fail on INT 24h", to the caller, as DOS returns it.
    loadRegisters caller
    mov $0x53, %ax
    push %bp
    mov %sp, %bp
    orw $1, 6(%bp)
    pop %bp
    iret

# Ignore, or a retry that the device now takes: the open goes on to DOS as it came.
passOn:
    loadRegisters caller
    ljmp *%cs:oldInt21

# Abort: DOS ends the program, as function 4Ch would with status 2, which the batch file sees.
abort:
    mov $0x4C02, %ax
    int $0x21

    .balign 2
    .space 512
stackTop:
residentEnd:

# Everything from here on is given back to DOS when the tool stays resident.
start:
    cld
    mov $0x81, %si
    movzbw 0x80, %cx
    add %si, %cx
    mov %cx, commandEnd
    call hexArgument
    jc report
    cmp $0xFF, %ax
    ja usage
    mov %al, allowed
    call hexArgument
    jc usage
    cmp $0xFF, %ax
    ja usage
    mov %al, code
    call hexArgument
    jc usage
    mov %ax, extended
    call hexArgument
    jc 1f
    test %ax, %ax
    jz usage
    cmp $8, %ax
    ja usage
    mov %al, times
    call hexArgument
    jnc usage
1:  cmpw $0xFFFF, badArgument
    je usage

    call residentCopy
    jnc alreadyResident

    mov $0x3523, %ax
    int $0x21
    mov %bx, installVectors
    mov %es, installVectors+2
    mov $0x3524, %ax
    int $0x21
    mov %bx, installVectors+4
    mov %es, installVectors+6
    mov $0x3521, %ax
    int $0x21
    mov %bx, oldInt21
    mov %es, oldInt21+2
    movb $1, armed
    mov $0x2521, %ax
    mov $hook, %dx
    int $0x21

    # A resident program keeps no handle open: whatever its output went to gets closed.
    xor %bx, %bx
1:  mov $0x3E, %ah
    int $0x21
    inc %bx
    cmp $5, %bx
    jb 1b
    mov $residentEnd + 15, %dx
    shr $4, %dx
    mov $0x3100, %ax
    int $0x21

# No arguments: the resident copy's record, taken into this copy (the same offsets), written out.
report:
    cmpw $0xFFFF, badArgument
    je usage
    call residentCopy
    jc notResident
    push %ds
    push %es
    pop %ds
    push %cs
    pop %es
    mov $recordStart, %si
    mov %si, %di
    mov $recordEnd - recordStart, %cx
    rep movsb
    pop %ds

    mov $text, %di
    mov $openLabel, %si
    call copy
    cmpb $0, raisedCount
    jne 1f
    mov $noneLabel, %si
    call copy
    jmp vectors
1:  mov $nameLabel, %si
    call copy
    mov $openName, %si
    call copy
    mov $accessLabel, %si
    call copy
    mov openAccess, %al
    call hex2
    mov $driveLabel, %si
    call copy
    mov drive, %al
    call hex2
    mov $callerLabel, %si
    call copy
    mov callerReturn+2, %ax
    call hex4
    mov $':', %al
    stosb
    mov callerReturn, %ax
    call hex4
    mov $handlerLabel, %si
    call copy
    mov $raisedVector, %bx
    call farPointer

    mov $raisedLabel, %si
    call copy
    mov raisedCount, %al
    call hex2
    mov $answersLabel, %si
    call copy
    movzbw raisedCount, %cx
    cmp $8, %cx
    jbe 2f
    mov $8, %cx
2:  mov $answers, %bx
3:  mov (%bx), %al
    push %cx
    call hex2
    pop %cx
    mov $',', %al
    stosb
    inc %bx
    loop 3b
    dec %di
    mov $askedLabel, %si
    call copy
    mov askedExtended, %al
    call hex2

    mov $sentLabel, %si
    call copy
    mov $sent, %bx
    call registers
    movzbw raisedCount, %cx
    cmp $4, %cx
    jbe 4f
    mov $4, %cx
4:  mov $back, %bx
    mov $'1', %dl
5:  mov $backLabel, %si
    call copy
    mov %dl, -1(%di)
    push %cx
    call registers
    pop %cx
    add $REGISTERS, %bx
    inc %dl
    loop 5b

vectors:
    mov $vectorsLabel, %si
    call copy
    mov $installVectors, %bx
    call farPointer
    mov $' ', %al
    stosb
    mov $installVectors + 4, %bx
    call farPointer
    mov $nowLabel, %si
    call copy
    mov $0x3523, %ax
    int $0x21
    mov %es, nowVectors+2
    mov %bx, nowVectors
    mov $0x3524, %ax
    int $0x21
    mov %es, nowVectors+6
    mov %bx, nowVectors+4
    push %ds
    pop %es
    mov $nowVectors, %bx
    call farPointer
    mov $' ', %al
    stosb
    mov $nowVectors + 4, %bx
    call farPointer
    mov $endLine, %si
    call copy

    call writeText
    mov $0x4C00, %ax
    int $0x21

usage:
    mov $usageText, %si
    jmp failWith
alreadyResident:
    mov $residentText, %si
    jmp failWith
notResident:
    mov $notResidentText, %si
failWith:
    push %ds
    pop %es
    mov $text, %di
    call copy
    call writeText
    mov $0x4C01, %ax
    int $0x21

# Writes the text built from `text` up to DI to standard output.
writeText:
    mov $text, %dx
    mov %di, %cx
    sub %dx, %cx
    mov $1, %bx
    mov $0x40, %ah
    int $0x21
    ret

# The next hexadecimal argument, of up to four digits, in AX; carry set when there is none. A
# bad one sets badArgument to FFFFh.
hexArgument:
    xor %dx, %dx
    xor %bx, %bx
1:  cmp commandEnd, %si
    jae 3f
    lodsb
    cmp $' ', %al
    je 2f
    cmp $'\t', %al
    je 2f
    cmp $'\r', %al
    je 3f
    call hexDigit
    jc 4f
    shl $4, %dx
    or %ax, %dx
    inc %bx
    cmp $4, %bx
    ja 4f
    jmp 1b
2:  test %bx, %bx
    jz 1b
3:  test %bx, %bx
    jz 5f
    mov %dx, %ax
    clc
    ret
4:  movw $0xFFFF, badArgument
    mov commandEnd, %si
5:  stc
    ret

# The value of the hexadecimal digit in AL, in AX; carry set when it is none.
hexDigit:
    or $0x20, %al
    sub $'0', %al
    cmp $9, %al
    jbe 1f
    sub $'a' - '0', %al
    cmp $5, %al
    ja 2f
    add $10, %al
1:  xor %ah, %ah
    clc
    ret
2:  stc
    ret

# Carry clear, with the resident copy's segment in ES, when INT 21h leads to one.
residentCopy:
    push %si
    mov $0x3521, %ax
    int $0x21
    mov $signature, %si
    mov %si, %di
    mov $signatureEnd - signature, %cx
    repe cmpsb
    pop %si
    je 1f
    stc
    ret
1:  clc
    ret

# Copies the string at DS:SI, up to its zero, to ES:DI.
copy:
    lodsb
    test %al, %al
    jz 1f
    stosb
    jmp copy
1:  ret

# Writes the registers of the record at BX, as NAME=value with a space before each.
registers:
    push %dx
    mov $names32, %si
    mov $8, %cx
1:  mov $' ', %al
    stosb
    movsb
    movsb
    movsb
    mov $'=', %al
    stosb
    movl (%bx), %eax
    push %cx
    call hex8
    pop %cx
    add $4, %bx
    loop 1b
    mov $6, %cx
2:  mov $' ', %al
    stosb
    movsb
    movsb
    mov $'=', %al
    stosb
    mov (%bx), %ax
    push %cx
    call hex4
    pop %cx
    add $2, %bx
    loop 2b
    sub $REGISTERS - 4, %bx
    pop %dx
    ret

# Writes the far pointer at BX as SSSS:OOOO.
farPointer:
    mov 2(%bx), %ax
    call hex4
    mov $':', %al
    stosb
    mov (%bx), %ax
    jmp hex4

# Write EAX, AX or AL as 8, 4 or 2 upper-case hexadecimal digits at ES:DI.
hex8:
    mov $8, %cx
    jmp hexDigits
hex4:
    shl $16, %eax
    mov $4, %cx
    jmp hexDigits
hex2:
    shl $24, %eax
    mov $2, %cx
hexDigits:
    roll $4, %eax
    push %ax
    and $0x0F, %al
    add $'0', %al
    cmp $'9', %al
    jbe 1f
    add $'A' - '9' - 1, %al
1:  stosb
    pop %ax
    loop hexDigits
    ret

openLabel:
    .asciz "open"
noneLabel:
    .asciz " none"
nameLabel:
    .asciz " NAME="
accessLabel:
    .asciz " AL="
driveLabel:
    .asciz " DRIVE="
callerLabel:
    .asciz " CALLER="
handlerLabel:
    .asciz " HANDLER="
raisedLabel:
    .asciz "\r\nraised N="
answersLabel:
    .asciz " ANSWERS="
askedLabel:
    .asciz " ASKED59="
sentLabel:
    .asciz "\r\nsent"
backLabel:
    .asciz "\r\nback?"
vectorsLabel:
    .asciz "\r\nvectors INSTALL="
nowLabel:
    .asciz " NOW="
endLine:
    .asciz "\r\n"
names32:
    .ascii "EAXEBXECXEDXESIEDIEBPESP"
    .ascii "SSDSESFSGSFL"
usageText:
    .asciz "usage: RAISE24 ah code extended [times], in hexadecimal (times 1 to 8); RAISE24 alone writes the record\r\n"
residentText:
    .asciz "RAISE24: a copy is resident already\r\n"
notResidentText:
    .asciz "RAISE24: no copy is resident\r\n"

    .balign 2
commandEnd:
    .word 0
badArgument:
    .word 0
nowVectors:
    .long 0, 0
text:
    .space 1024
