# The program's own INT 23h and INT 24h handlers, in place for the whole run.
    .code16
    .text

# The interrupt key (Ctrl-C, Ctrl-Break) does nothing: DOS goes on with the call it was in.
    .globl zentorInterruptKey
zentorInterruptKey:
    iret

# A device-level failure. DOS calls this on its own stack with its own DS, so the program's
# segments and a stack of its own are set up (compiled code takes SS, DS and ES to be one, and
# addresses the stack through ESP) for zentorCriticalAnswer, which notes the code (the low byte
# of DI) and gives the answer DOS allows (AH says which), returned in AL (the rest of EAX is not
# kept: DOS reads AL alone). Every other register, the upper halves too, is given back as it came.
    .globl zentorCriticalError
zentorCriticalError:
    push %ds
    push %es
    push %fs
    push %gs
    pushl %ebx
    pushl %ecx
    pushl %edx
    pushl %esi
    pushl %edi
    pushl %ebp
    mov %cs, %bx
    mov %bx, %ds
    mov %bx, %es
    mov %ss, savedStackSegment
    movl %esp, savedStackPointer
    mov %bx, %ss
    movl $handlerStackTop, %esp
    cld
    movzbl %ah, %eax
    mov %di, %dx
    movzbl %dl, %edx
    calll zentorCriticalAnswer
    mov savedStackSegment, %ss
    movl savedStackPointer, %esp
    popl %ebp
    popl %edi
    popl %esi
    popl %edx
    popl %ecx
    popl %ebx
    pop %gs
    pop %fs
    pop %es
    pop %ds
    iret

    .bss
savedStackSegment:
    .skip 2
    .balign 4
savedStackPointer:
    .skip 4
handlerStack:
    .skip 512
handlerStackTop:
