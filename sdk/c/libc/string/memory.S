/* memcpy, memmove, memset and memcmp: the block operations gcc may call even in
 * freestanding code, written with the string instructions (one REP instruction runs the
 * whole block). */
    .code32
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
    .size memcpy, . - memcpy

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
    .size memmove, . - memmove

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
    .size memset, . - memset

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
    .size memcmp, . - memcmp

    .section .note.GNU-stack, "", @progbits
