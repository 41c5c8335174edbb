/* ZAVIK C start-up: the image header, the copy of the data image into data memory, the
 * library initialisation, main, and the exit. Also memcpy, memmove, memset and memcmp,
 * which gcc may call even in freestanding code.
 *
 * Layout (zavik.ld): code at offset 0 of the file, with the header at bytes 8..23; the
 * data image (.rodata and .data, addressed from data offset 0) follows the code in the
 * file; .bss follows .data in data memory and is zero; the stack sits on top.
 */
    .code32

    .section .text.zavik_start, "ax", @progbits
    .globl _start
_start:
    .byte 0xE9                          /* jmp rel32 over the header */
    .long zavik_entry - (_start + 5)
    .fill 8 - (. - _start), 1, 0x90
    .ascii "KEME"                       /* a loadable image */
    .long 0
    .long zavik_data_size               /* data size, first part: .rodata, .data, .bss */
    .long zavik_stack_size              /* data size, second part: the stack */
zavik_entry:
    movl $zavik_data_load, %esi         /* the data image's offset in code memory */
    xorl %edi, %edi
    movl $zavik_data_image_size, %ecx
    .byte 0x2E, 0xF3, 0xA4              /* cs rep movsb: the override must come first */
    movl $zavik_stack_top, %esp
    movl $zavik_init_list, %ebx
    .globl zavik_call_init
zavik_call_init:
    lcall $0xC7, $0
    call main
    movl %eax, zavik_exit_code
    movl $zavik_exit_list, %ebx
    .globl zavik_call_exit
zavik_call_exit:
    lcall $0xC7, $0
    .globl zavik_halt
zavik_halt:                             /* AppExit does nothing while the console is shown */
    jmp zavik_halt

    .text
    .globl memcpy
    .type memcpy, @function
memcpy:                                 /* void *memcpy(void *d, const void *s, size_t n) */
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    movl %edi, %eax
    rep movsb
    popl %edi
    popl %esi
    ret

    .globl memmove
    .type memmove, @function
memmove:                                /* void *memmove(void *d, const void *s, size_t n) */
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    movl %edi, %eax
    cmpl %esi, %edi
    jbe 1f
    leal -1(%esi,%ecx), %esi            /* overlapping upwards: copy from the end */
    leal -1(%edi,%ecx), %edi
    std
    rep movsb
    cld
    jmp 2f
1:  rep movsb
2:  popl %edi
    popl %esi
    ret

    .globl memset
    .type memset, @function
memset:                                 /* void *memset(void *d, int c, size_t n) */
    pushl %edi
    movl 8(%esp), %edi
    movl 12(%esp), %eax
    movl 16(%esp), %ecx
    movl %edi, %edx
    rep stosb
    movl %edx, %eax
    popl %edi
    ret

    .globl memcmp
    .type memcmp, @function
memcmp:                                 /* int memcmp(const void *a, const void *b, size_t n) */
    pushl %esi
    pushl %edi
    movl 12(%esp), %esi
    movl 16(%esp), %edi
    movl 20(%esp), %ecx
    xorl %eax, %eax
    testl %ecx, %ecx
    jz 1f
    repe cmpsb
    je 1f
    movzbl -1(%esi), %eax
    movzbl -1(%edi), %edx
    subl %edx, %eax
1:  popl %edi
    popl %esi
    ret

    .section .data.zavik_lists, "aw", @progbits
    .balign 4
    /* First in data memory, so that no C object sits at offset 0 (gcc takes the address
     * of an object for non-null). */
zavik_init_list:
    .long 0x04, 0, 0                    /* LibraryInit, ListEnd */
zavik_exit_list:
    .long 0x08, 0                       /* AppExit, ListEnd */
    .globl zavik_exit_code
zavik_exit_code:
    .long 0

    .section .note.GNU-stack, "", @progbits
