# The program's own INT 23h and INT 24h handlers, in place for the whole run.
    .code16
    .text

# The interrupt key (Ctrl-C, Ctrl-Break) does nothing: DOS goes on with the call it was in.
    .globl zentorInterruptKey
zentorInterruptKey:
    iret

# A device-level failure: its code (the low byte of DI) is recorded, and DOS is told to fail
# the call (3) where it can, or to ignore the failure (0) on DOS before 3.1. DS may be the
# system's here, so the program's variables are reached through CS, which is the program's.
    .globl zentorCriticalError
zentorCriticalError:
    push %ax
    mov %di, %ax
    movb %al, %cs:zentorCriticalCode
    pop %ax
    movb %cs:zentorCriticalAction, %al
    iret
