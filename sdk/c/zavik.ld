/* Linker script for ZAVIK applications written in C: the profile layout.
 *
 * One flat address space: .text from address 0 (file offset 0), then, from the next page
 * boundary (the data base), .rodata and .data, whose addresses equal their offsets in the
 * file, .bss after them, the heap of malloc (when it is linked), and the stack on top.
 * The start-up (crt0.S) copies the data image from code memory to the same addresses in
 * data memory. Nothing overlaps, so the ELF is an ordinary one for gdb and its DWARF.
 *
 *   ld -m elf_i386 --defsym=zavik_stack_size=0x10000 --defsym=zavik_heap_size=0x10000 \
 *      -T zavik.ld crt0.o app.o libzavikc.a libgcc.a -o app.elf
 *   objcopy -O binary app.elf app.bin
 *
 * Header (crt0.S): data size first part = the end of .bss (also the limit of the stack
 * guard), second part = the stack size, the data base at byte 24.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack and heap sizes may be given with --defsym before -T. */
zavik_stack_size = DEFINED(zavik_stack_size) ? zavik_stack_size : 0x10000;
zavik_heap_size = DEFINED(zavik_heap_size) ? zavik_heap_size : 0x10000;

PHDRS
{
  code PT_LOAD FLAGS(5);  /* r-x */
  data PT_LOAD FLAGS(6);  /* rw- */
}

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.text.zavik_start))
    *(.text .text.*)
    . = ALIGN(4);
  } :code

  . = ALIGN(0x1000);
  .data : AT(ADDR(.data))
  {
    KEEP(*(.data.zavik_lists))
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
  } :data
  zavik_data_load = ADDR(.data);
  zavik_data_image_size = SIZEOF(.data);

  .bss (NOLOAD) :
  {
    *(.bss .bss.*)
    *(COMMON)
    . = DEFINED(zavik_malloc) ? ALIGN(8) : .;
    zavik_heap_start = .;
    . += DEFINED(zavik_malloc) ? zavik_heap_size : 0;
    zavik_heap_end = .;
    . = ALIGN(4);
  } :data
  zavik_data_size = ADDR(.bss) + SIZEOF(.bss);
  zavik_stack_top = zavik_data_size + zavik_stack_size;

  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame) *(.eh_frame_hdr) *(.got) *(.got.plt) }
}
