/* Linker script for ZAVIK applications written in C, the legacy layout (no profile
 * marker; crt0.S assembled with -DZAVIK_LEGACY). zavik.ld has the profile layout.
 *
 * Code and data are two address spaces that both start at 0: .text at code offset 0 (file
 * offset 0), .rodata, .data and .bss at data offset 0. The data image is stored in the file
 * right after .text and copied into data memory by the start-up (crt0.S). The two ranges
 * overlap as addresses, so link with --no-check-sections.
 *
 *   ld -m elf_i386 --no-check-sections --defsym=zavik_stack_size=0x10000 -T zavik_legacy.ld \
 *      crt0.o app.o -o app.elf
 *   objcopy -O binary app.elf app.bin
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack size may be given with --defsym before -T. */
zavik_stack_size = DEFINED(zavik_stack_size) ? zavik_stack_size : 0x10000;
/* The heap of the C library's malloc, reserved only when malloc is linked. */
zavik_heap_size = DEFINED(zavik_heap_size) ? zavik_heap_size : 0x10000;

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.text.zavik_start))
    *(.text .text.*)
    . = ALIGN(4);
  }

  .data 0 : AT(LOADADDR(.text) + SIZEOF(.text))
  {
    KEEP(*(.data.zavik_lists))
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
  }
  zavik_data_load = LOADADDR(.data);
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
  }
  zavik_data_size = SIZEOF(.data) + SIZEOF(.bss);
  zavik_stack_top = zavik_data_size + zavik_stack_size;

  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame) *(.eh_frame_hdr) *(.got) *(.got.plt) }
}
