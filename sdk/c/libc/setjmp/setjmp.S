/* setjmp and longjmp. A jmp_buf holds EBX, ESI, EDI, EBP (the registers a C function
 * keeps), ESP as it is after setjmp returns, and the return address. */
    .code32
    .text

    .globl setjmp
    .type setjmp, @function
setjmp:                                 /* int setjmp(jmp_buf env) */
    movl 4(%esp), %eax
    movl %ebx, 0(%eax)
    movl %esi, 4(%eax)
    movl %edi, 8(%eax)
    movl %ebp, 12(%eax)
    leal 4(%esp), %ecx                  /* ESP after the return */
    movl %ecx, 16(%eax)
    movl (%esp), %ecx                   /* the return address */
    movl %ecx, 20(%eax)
    xorl %eax, %eax
    ret
    .size setjmp, . - setjmp

    .globl longjmp
    .type longjmp, @function
longjmp:                                /* void longjmp(jmp_buf env, int value) */
    movl 4(%esp), %edx
    movl 8(%esp), %eax
    testl %eax, %eax                    /* setjmp returns 1 for a value of 0 */
    jnz 1f
    incl %eax
1:  movl 0(%edx), %ebx
    movl 4(%edx), %esi
    movl 8(%edx), %edi
    movl 12(%edx), %ebp
    movl 16(%edx), %esp
    jmp *20(%edx)
    .size longjmp, . - longjmp

    .section .note.GNU-stack, "", @progbits
