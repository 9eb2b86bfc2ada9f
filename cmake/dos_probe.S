# The probe's start-up, assembled and linked as ZENTOR.COM's is: 16-bit code calling the compiled
# function with its arguments in registers.
    .code16
    .text
    .globl _start
_start:
    movl $probeBytes, %eax
    movl $probeEnd - probeBytes, %edx
    calll zentorProbe
    int $0x20
probeBytes:
    .byte 1, 2, 3
probeEnd:
