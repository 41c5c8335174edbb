; A list of more commands than any application needs, built at run time: 2^20 + 16
; doublewords of ListNop, then the list end.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 4 * 0x100020

%define COMMANDS 0x100010

section .text
main:
    ZCALL init_list
    mov edi, zavik_heap
    mov ecx, COMMANDS
    mov eax, CMD_NOP
    rep stosd
    mov dword [edi], CMD_LIST_END
    ZCALL zavik_heap
    ZCALL exit_list
    jmp $

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    ListEnd
exit_list:
    AppExit
    ListEnd
window: dd 0
ZAVIK_END
