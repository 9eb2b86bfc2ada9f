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
  /* Then the string space, as large as the memory block allows up to its size in a whole
     segment (the build setting zentorStringSpaceMost), then the stack. */
  zentorStringSpace = ALIGN(2);
  zentorStackBytes = 0x1000;
  /DISCARD/ : { *(.comment) *(.eh_frame*) *(.note*) }
}
/* Nothing runs before the program but the start-up code. */
ASSERT(__init_end == __init_start, "ZENTOR.COM has static constructors, which nothing would run");
/* In a whole segment, the string space has its full size and the stack its room. */
ASSERT(zentorStringSpace + zentorStringSpaceMost + zentorStackBytes <= 0x10000,
       "ZENTOR.COM's string space and stack do not fit in its segment");
/* The program file's limit. */
ASSERT(__bss_start - 0x100 <= 16384, "ZENTOR.COM is larger than 16 KiB");
