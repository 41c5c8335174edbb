; Stores into data memory through the different write paths of the interpreter, one
; variable each, then a system call whose service writes into memory, then idles. The
; table `marks` (found by its tag in the image) gives the tests the addresses.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
mov_store:
    mov dword [v_mov], 0x11223344          ; direct doubleword store of an immediate
add_store:
    add dword [v_add], 0x10                ; read-modify-write in place
shift_store:
    shl dword [v_shift], 4                 ; shift in place
word_store:
    mov word [v_word], 0xBEEF              ; under the operand-size prefix: two byte stores
    mov edi, v_stos
    mov eax, 0xCAFEF00D
stos_store:
    stosd                                  ; string store through ES:EDI
    mov esi, v_src
    mov edi, v_movs
movs_store:
    movsb                                  ; string copy
push_store:
    push dword 0x5A5A5A5A                  ; the stack's top doubleword
call_store:
    call leaf                              ; the return address below it
size_call:
    ZCALL size_list                        ; the service writes the screen size
idle:
    jmp idle
leaf:
    ret

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    ListEnd
size_list:
    ScreenSizeGet v_screen
    ListEnd
window: dd 0
v_mov: dd 0xA0A0A0A0
v_add: dd 0x100
v_shift: dd 0x1
v_word: dd 0x12345678
v_stos: dd 0
v_src: db 0x77, 0, 0, 0
v_movs: dd 0x66666666
v_screen: dd 0, 0
marks:
    db "MARKS:"
    dd mov_store, add_store, shift_store, word_store, stos_store, movs_store, push_store
    dd call_store, size_call, idle, leaf, zavik_start + 12  ; the start-up's copy of .data
    dd v_mov, v_add, v_shift, v_word, v_stos, v_src, v_movs, v_screen
ZAVIK_END
