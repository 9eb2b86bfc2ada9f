/* ZENTOR.COM: one 64 KiB segment, code from 100h, then data and the BSS; the stack is what
   DOS leaves at the top of the segment. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { *(.startup) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { __init_start = .; *(.init_array*) *(.ctors*) __init_end = .; }
  __bss_start = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  __bss_end = .;
  /DISCARD/ : { *(.comment) *(.eh_frame*) *(.note*) }
}
/* Nothing runs before the program but the start-up code. */
ASSERT(__init_end == __init_start, "ZENTOR.COM has static constructors, which nothing would run");
/* What the stack keeps below the top of the segment. */
ASSERT(__bss_end <= 0xF000, "ZENTOR.COM leaves too little room for its stack");
