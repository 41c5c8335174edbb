# zavik_c_app(NAME OUTPUT_DIR SOURCES src... [STACK bytes] [DEFINES d...] [INCLUDES dir...])
#
# Builds a ZAVIK application from C with the host gcc in 32-bit freestanding mode:
# OUTPUT_DIR/NAME.bin (the image), NAME.elf, NAME.sym (nm: symbol addresses; data symbols
# are data offsets, code symbols code offsets) and NAME.dis (objdump -d). The target NAME
# builds them; ${NAME}_BIN holds the image's path in the caller's scope.
#
# After linking, zavik-check reads the image: an encoding the player does not run fails
# the build with its address, function and what to write instead, and no image is left.
# The checker is the zavik-check target of the same build when there is one, else the
# program ZAVIK_CHECK (found on PATH by default).
set(ZAVIK_C_SDK_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(ZAVIK_C_GCC gcc REQUIRED)
find_program(ZAVIK_C_LD ld REQUIRED)
find_program(ZAVIK_C_OBJCOPY objcopy REQUIRED)
find_program(ZAVIK_C_NM nm REQUIRED)
find_program(ZAVIK_C_OBJDUMP objdump REQUIRED)
if(NOT TARGET zavik-check)
  find_program(ZAVIK_CHECK zavik-check REQUIRED)
endif()

# -fno-isolate-erroneous-paths-dereference: no UD2 on paths gcc proves to dereference null.
# -mno-80387: floating point becomes a link error instead of x87 opcodes the player lacks.
set(ZAVIK_C_FLAGS -m32 -march=i386 -O2 -ffreestanding -fno-pic -fno-pie -nostdlib
  -fno-asynchronous-unwind-tables -mno-sse -fno-stack-protector
  -fno-isolate-erroneous-paths-dereference -mno-80387 -Wall -Wextra)

function(zavik_c_app name outdir)
  cmake_parse_arguments(A "" "STACK" "SOURCES;DEFINES;INCLUDES" ${ARGN})
  if(NOT A_STACK)
    set(A_STACK 0x10000)
  endif()
  set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.objs)
  set(flags ${ZAVIK_C_FLAGS} -I${ZAVIK_C_SDK_DIR})
  foreach(inc ${A_INCLUDES})
    list(APPEND flags -I${inc})
  endforeach()
  foreach(def ${A_DEFINES})
    list(APPEND flags -D${def})
  endforeach()

  set(crt0 ${objdir}/crt0.o)
  add_custom_command(OUTPUT ${crt0}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
    COMMAND ${ZAVIK_C_GCC} -m32 -c ${ZAVIK_C_SDK_DIR}/crt0.S -o ${crt0}
    DEPENDS ${ZAVIK_C_SDK_DIR}/crt0.S
    COMMENT "zavik crt0 for ${name}" VERBATIM)
  set(objects ${crt0})
  foreach(src ${A_SOURCES})
    get_filename_component(base ${src} NAME_WE)
    set(obj ${objdir}/${base}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
      COMMAND ${ZAVIK_C_GCC} ${flags} -c ${src} -o ${obj}
      DEPENDS ${src} ${ZAVIK_C_SDK_DIR}/zavik.h
      IMPLICIT_DEPENDS C ${src}
      COMMENT "zavik gcc ${base}.c for ${name}" VERBATIM)
    list(APPEND objects ${obj})
  endforeach()

  set(elf ${outdir}/${name}.elf)
  set(bin ${outdir}/${name}.bin)
  set(unchecked ${outdir}/${name}.unchecked.bin)
  if(TARGET zavik-check)
    set(check $<TARGET_FILE:zavik-check>)
    set(check_dep zavik-check)
  else()
    set(check ${ZAVIK_CHECK})
    set(check_dep)
  endif()
  add_custom_command(OUTPUT ${bin} ${outdir}/${name}.sym ${outdir}/${name}.dis
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${ZAVIK_C_LD} -m elf_i386 --no-check-sections --defsym=zavik_stack_size=${A_STACK}
            -T ${ZAVIK_C_SDK_DIR}/zavik.ld ${objects} -o ${elf}
    COMMAND ${ZAVIK_C_OBJCOPY} -O binary ${elf} ${unchecked}
    COMMAND ${ZAVIK_C_NM} -n ${elf} > ${outdir}/${name}.sym
    COMMAND ${ZAVIK_C_OBJDUMP} -d ${elf} > ${outdir}/${name}.dis
    COMMAND ${check} ${unchecked} --symbols ${outdir}/${name}.sym
    COMMAND ${CMAKE_COMMAND} -E rename ${unchecked} ${bin}
    DEPENDS ${objects} ${ZAVIK_C_SDK_DIR}/zavik.ld ${check_dep}
    COMMENT "zavik link ${name}.bin")
  add_custom_target(${name} ALL DEPENDS ${bin})
  set(${name}_BIN ${bin} PARENT_SCOPE)
endfunction()
