# The program's own INT 23h and INT 24h handlers, in place for the whole run.
    .code16
    .text

# The interrupt key (Ctrl-C, Ctrl-Break) does nothing: DOS goes on with the call it was in.
    .globl zentorInterruptKey
zentorInterruptKey:
    iret

# A device-level failure. DOS calls this on its own stack with its own DS, so the program's
# segments and a stack of its own are set up (compiled code takes SS, DS and ES to be one) for
# zentorCriticalAnswer, which notes the code (the low byte of DI) and answers what DOS allows
# (AH says which) in AL. The compiled code addresses the stack through ESP, so all of it is set.
# Every other register is given back as it came.
    .globl zentorCriticalError
zentorCriticalError:
    push %ds
    push %es
    push %bx
    push %cx
    push %dx
    push %si
    push %di
    push %bp
    mov %cs, %bx
    mov %bx, %ds
    mov %bx, %es
    mov %ss, savedStackSegment
    mov %sp, savedStackPointer
    mov %bx, %ss
    movl $handlerStackTop, %esp
    cld
    movzbl %ah, %eax
    mov %di, %dx
    movzbl %dl, %edx
    calll zentorCriticalAnswer
    mov savedStackSegment, %ss
    mov savedStackPointer, %sp
    pop %bp
    pop %di
    pop %si
    pop %dx
    pop %cx
    pop %bx
    pop %es
    pop %ds
    iret

    .bss
savedStackSegment:
    .skip 2
savedStackPointer:
    .skip 2
    .balign 4
handlerStack:
    .skip 512
handlerStackTop:
