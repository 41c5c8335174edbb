/* ZAVIK C start-up: the image header, the copy of the data image into data memory, main,
 * and the exit.
 *
 * When main returns, its value goes to the C library's exit() when the program links it
 * (it uses atexit or exit), which runs the atexit functions; exit(status) ends in
 * zavik_finish with the status in EAX.
 *
 * Two layouts (zavik.ld and zavik_legacy.ld):
 *
 * - The profile layout (the default): the header carries the marker "ZvP" 1 at byte 12
 *   and the data base at byte 24. Code and data share one flat address space: .text from
 *   0, .rodata and .data from the page-aligned data base, whose address is also their
 *   offset in the file, .bss after them, the stack on top. The start-up copies the data
 *   image from code memory to the same addresses in data memory.
 * - The legacy layout (assembled with -DZAVIK_LEGACY): no marker; the data image is
 *   linked at data offset 0 and stored in the file right after .text.
 *
 * memcpy, memmove, memset and memcmp, which gcc may call even in freestanding code, are in
 * the C library (libc/string/memory.S).
 *
 * The copy is written as the bytes 2E F3 A4 (CS: REP MOVSB): the player honours a repeat
 * prefix only right before the string opcode.
 */
    .code32

    .section .text.zavik_start, "ax", @progbits
    .globl _start
_start:
    .byte 0xE9                          /* jmp rel32 over the header */
    .long zavik_entry - (_start + 5)
    .fill 8 - (. - _start), 1, 0x90
    .ascii "KEME"                       /* a loadable image */
#ifdef ZAVIK_LEGACY
    .long 0
#else
    .byte 0x5A, 0x76, 0x50, 0x01        /* "ZvP", profile version 1 */
#endif
    .long zavik_data_size               /* data size, first part: up to the end of .bss */
    .long zavik_stack_size              /* data size, second part: the stack */
#ifndef ZAVIK_LEGACY
    .long zavik_data_load               /* the data base: where the data image starts */
#endif
zavik_entry:
    movl $zavik_data_load, %esi         /* the data image's offset in code memory */
#ifdef ZAVIK_LEGACY
    xorl %edi, %edi                     /* ... copied to data offset 0 */
#else
    movl %esi, %edi                     /* ... copied to the same address */
#endif
    movl $zavik_data_image_size, %ecx
    .byte 0x2E, 0xF3, 0xA4              /* cs rep movsb: the override must come first */
    movl $zavik_stack_top, %esp
    movl $zavik_init_list, %ebx
    .globl zavik_call_init
zavik_call_init:
    lcall $0xC7, $0
    call main
    .weak exit                          /* the library's, when the program links it */
    movl $exit, %ecx
    testl %ecx, %ecx
    jz zavik_finish
    pushl %eax
    call *%ecx                          /* runs the atexit functions, then zavik_finish */
    .globl zavik_finish
zavik_finish:                           /* main's value, or exit()'s status, in EAX */
    movl %eax, zavik_exit_code
    movl $zavik_exit_list, %ebx
    .globl zavik_call_exit
zavik_call_exit:
    lcall $0xC7, $0
    .globl zavik_halt
zavik_halt:                             /* AppExit does nothing while the console is shown */
    jmp zavik_halt

    .section .data.zavik_lists, "aw", @progbits
    .balign 4
    /* First in the data image, so that no C object sits at data offset 0 in the legacy
     * layout (gcc takes the address of an object for non-null). */
zavik_init_list:
    .long 0x04, 0, 0                    /* LibraryInit, ListEnd */
zavik_exit_list:
    .long 0x08, 0                       /* AppExit, ListEnd */
    .globl zavik_exit_code
zavik_exit_code:
    .long 0

    .section .note.GNU-stack, "", @progbits
