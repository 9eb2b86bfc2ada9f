# POWEROFF.COM: ends the virtual machine the FreeDOS tests boot, by writing 1 to the port of
# QEMU's isa-debug-exit device (F4h), which QEMU answers by exiting with status 3 (2n+1 for the
# byte n), a status that QEMU gives for nothing else. Where no such device is, DOS ends it.
    .code16
    .text
    .globl _start
_start:
    mov $0xF4, %dx
    mov $1, %al
    out %al, %dx
    int $0x20
