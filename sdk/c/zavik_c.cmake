# zavik_c_app(NAME OUTPUT_DIR SOURCES src... [LEVEL O0|O1|O2|Os|O3] [FLAGS flag...]
#             [STACK bytes] [HEAP bytes] [DEFINES d...] [INCLUDES dir...] [LINK_FLAGS flag...]
#             [LEGACY] [NO_DEBUG_INFO])
#
# Builds a ZAVIK application from C with the host gcc in 32-bit freestanding mode, linked
# with the SDK's C library (libc/, headers in include/) and gcc's libgcc:
# OUTPUT_DIR/NAME.bin (the image), NAME.elf (with symbols and DWARF unless NO_DEBUG_INFO),
# NAME.sym (nm: symbol addresses) and NAME.dis (objdump -d). The target NAME builds them;
# ${NAME}_BIN holds the image's path in the caller's scope.
#
#   SOURCES   C or assembly (.S) files, relative to CMAKE_CURRENT_SOURCE_DIR or absolute
#   LEVEL     the optimisation level; by default the build type's: Debug O0, Release O2,
#             RelWithDebInfo O2, MinSizeRel Os (O2 without a build type)
#   FLAGS     more compiler flags for the application's sources (not for the library)
#   LINK_FLAGS  more flags for ld; e.g. FLAGS -ffunction-sections LINK_FLAGS --gc-sections
#             leaves out the functions nothing calls (gcc emits unused static functions at
#             O0, floating-point ones too, which link only with an FPU)
#   STACK     the stack size (64 KiB by default)
#   HEAP      the size of malloc's heap, reserved only when malloc is linked (64 KiB)
#   LEGACY    the legacy layout without the profile marker (data at data offset 0); the
#             image then runs under the legacy instruction rules
#
# The image carries the profile marker by default (zavik.ld: one flat address space).
#
# After linking, zavik-check reads the image: an encoding the player does not run fails
# the build with its address, function and what to write instead, and no image is left.
# The checker is the zavik-check target of the same build when there is one, else the
# zavik-check of the installed SDK's prefix (bin/ beside share/zavik/sdk), else PATH's
# (the cache variable ZAVIK_CHECK).
#
# The library is built once per optimisation level into the build's CMakeFiles/ folder.
set(ZAVIK_C_SDK_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(ZAVIK_C_GCC gcc REQUIRED)
find_program(ZAVIK_C_LD ld REQUIRED)
find_program(ZAVIK_C_AR ar REQUIRED)
find_program(ZAVIK_C_OBJCOPY objcopy REQUIRED)
find_program(ZAVIK_C_NM nm REQUIRED)
find_program(ZAVIK_C_OBJDUMP objdump REQUIRED)
if(NOT TARGET zavik-check)
  get_filename_component(zavik_c_prefix_bin ${ZAVIK_C_SDK_DIR}/../../../../bin ABSOLUTE)
  find_program(ZAVIK_CHECK zavik-check PATHS ${zavik_c_prefix_bin} NO_DEFAULT_PATH)
  find_program(ZAVIK_CHECK zavik-check REQUIRED)
endif()
if(NOT ZAVIK_C_LIBGCC)
  execute_process(COMMAND ${ZAVIK_C_GCC} -m32 -print-libgcc-file-name
    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ZAVIK_C_LIBGCC ${libgcc} CACHE FILEPATH "gcc's 32-bit libgcc.a (64-bit division and friends)")
endif()

# A legacy image has no floating-point unit: there floating point becomes a link error
# instead of x87 opcodes. A profile image has the x87 (docs/fpu.md): the program's own
# sources are compiled for it, and so is the C library linked with it; a legacy image
# links the legacy variant of the library, built without floating point (no math.h,
# strtod, and printf's float conversions print nothing).
set(ZAVIK_C_FPU_FLAGS -mno-80387)

# -nostdinc: only the SDK's headers (include/), never the host's C library.
# -fno-isolate-erroneous-paths-dereference: no UD2 on paths gcc proves to dereference null.
set(ZAVIK_C_FLAGS -m32 -march=i386 -ffreestanding -fno-pic -fno-pie -nostdlib -nostdinc
  -isystem ${ZAVIK_C_SDK_DIR}/include -fno-asynchronous-unwind-tables -mno-sse
  -fno-stack-protector -fno-isolate-erroneous-paths-dereference ${ZAVIK_C_FPU_FLAGS} -Wall -Wextra)


# The optimisation level of the build type.
function(zavik_c_default_level out_var)
  set(level O2)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(level O0)
  elseif(CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
    set(level Os)
  endif()
  set(${out_var} ${level} PARENT_SCOPE)
endfunction()

# zavik_c_compile(SOURCE OBJECT FLAGS...): the rule that compiles one source (with its
# header dependencies in OBJECT.d).
function(zavik_c_compile source object)
  get_filename_component(dir ${object} DIRECTORY)
  get_filename_component(base ${source} NAME)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ZAVIK_C_GCC} ${ARGN} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "zavik gcc ${base}"
    VERBATIM)
endfunction()

# The C library at one optimisation level, VARIANT "" (for the x87) or "legacy_" (no
# floating point): the target zavik_libc_<variant><level>, its archive's path in OUT_VAR.
function(zavik_c_library out_var level variant)
  set(target zavik_libc_${variant}${level})
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/zavik-libc-${variant}${level})
  set(archive ${dir}/libzavikc.a)
  set(${out_var} ${archive} PARENT_SCOPE)
  if(TARGET ${target})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ZAVIK_C_SDK_DIR}/libc/*.c ${ZAVIK_C_SDK_DIR}/libc/*.S)
  set(variant_flags)
  if(variant STREQUAL "legacy_")
    list(FILTER sources EXCLUDE REGEX "/libc/(math/|stdlib/strtod|time/difftime)")
    set(variant_flags ${ZAVIK_C_FPU_FLAGS} -DZAVIK_LIBC_LEGACY)
  endif()
  set(library_flags ${ZAVIK_C_FLAGS})
  list(REMOVE_ITEM library_flags ${ZAVIK_C_FPU_FLAGS})
  set(objects)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${ZAVIK_C_SDK_DIR}/libc ${src})
    string(REPLACE "/" "_" obj ${rel})
    set(obj ${dir}/${obj}.o)
    zavik_c_compile(${src} ${obj} ${library_flags} ${variant_flags} -${level} -g)
    list(APPEND objects ${obj})
  endforeach()
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${ZAVIK_C_AR} rcs ${archive} ${objects}
    DEPENDS ${objects}
    COMMENT "zavik C library (${level})"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${archive})
endfunction()

function(zavik_c_app name outdir)
  cmake_parse_arguments(A "LEGACY;NO_DEBUG_INFO" "STACK;HEAP;LEVEL" "SOURCES;DEFINES;INCLUDES;FLAGS;LINK_FLAGS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zavik_c_app(${name}): unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT A_STACK)
    set(A_STACK 0x10000)
  endif()
  if(NOT A_HEAP)
    set(A_HEAP 0x10000)
  endif()
  if(NOT A_LEVEL)
    zavik_c_default_level(A_LEVEL)
  endif()
  if(NOT A_LEVEL MATCHES "^O[0123s]$")
    message(FATAL_ERROR "zavik_c_app(${name}): LEVEL ${A_LEVEL} is none of O0 O1 O2 Os O3")
  endif()
  set(library_variant)
  if(A_LEGACY)
    set(library_variant legacy_)
  endif()
  zavik_c_library(libc ${A_LEVEL} "${library_variant}")

  set(objdir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.zavik)
  set(flags ${ZAVIK_C_FLAGS} -${A_LEVEL} -I${ZAVIK_C_SDK_DIR})
  if(NOT A_NO_DEBUG_INFO)
    list(APPEND flags -g)
  endif()
  foreach(inc ${A_INCLUDES})
    get_filename_component(inc ${inc} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND flags -I${inc})
  endforeach()
  foreach(def ${A_DEFINES})
    list(APPEND flags -D${def})
  endforeach()
  list(APPEND flags ${A_FLAGS})

  set(layout_define)
  set(script ${ZAVIK_C_SDK_DIR}/zavik.ld)
  set(layout_flags)
  if(NOT A_LEGACY)
    list(REMOVE_ITEM flags ${ZAVIK_C_FPU_FLAGS})
  endif()
  if(A_LEGACY)
    set(layout_define -DZAVIK_LEGACY)
    set(script ${ZAVIK_C_SDK_DIR}/zavik_legacy.ld)
    set(layout_flags --no-check-sections)
  endif()
  set(crt0 ${objdir}/crt0.o)
  zavik_c_compile(${ZAVIK_C_SDK_DIR}/crt0.S ${crt0} -m32 ${layout_define})
  set(objects ${crt0})
  set(index 0)
  foreach(src ${A_SOURCES})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(base ${src} NAME_WE)
    math(EXPR index "${index} + 1")
    set(obj ${objdir}/${index}_${base}.o)
    zavik_c_compile(${src} ${obj} ${flags})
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
    COMMAND ${ZAVIK_C_LD} -m elf_i386 ${layout_flags} ${A_LINK_FLAGS} --defsym=zavik_stack_size=${A_STACK}
            --defsym=zavik_heap_size=${A_HEAP} -T ${script} ${objects}
            --start-group ${libc} ${ZAVIK_C_LIBGCC} --end-group -o ${elf}
    COMMAND ${ZAVIK_C_OBJCOPY} -O binary ${elf} ${unchecked}
    COMMAND ${ZAVIK_C_NM} -n ${elf} > ${outdir}/${name}.sym
    COMMAND ${ZAVIK_C_OBJDUMP} -d ${elf} > ${outdir}/${name}.dis
    COMMAND ${check} ${unchecked} --symbols ${outdir}/${name}.sym
    COMMAND ${CMAKE_COMMAND} -E rename ${unchecked} ${bin}
    DEPENDS ${objects} ${libc} ${script} ${check_dep}
    COMMENT "zavik link ${name}.bin")
  add_custom_target(${name} ALL DEPENDS ${bin})
  add_dependencies(${name} zavik_libc_${library_variant}${A_LEVEL})
  set(${name}_BIN ${bin} PARENT_SCOPE)
endfunction()
