# native_program(NAME SOURCES src... [INCLUDES dir...] [DEFINES d...] [LIBS lib...] [FLAGS f...]): the reference
# build of a C test program, natively for the host with `gcc -m32 -O2` and the host's C
# library, whatever compiler and sanitizers the rest of the build uses (the reference's
# output must not depend on them). The target NAME; ${NAME}_PATH holds the program's path.
# The depfile of one gcc run over several sources names the last source's headers only:
# DEPENDS file... lists generated headers the others include.
function(native_program name)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDES;DEFINES;LIBS;DEPENDS;FLAGS" ${ARGN})
  set(program ${CMAKE_CURRENT_BINARY_DIR}/native/${name})
  set(flags -m32 -O2 -w ${A_FLAGS})
  foreach(inc ${A_INCLUDES})
    list(APPEND flags -I${inc})
  endforeach()
  foreach(def ${A_DEFINES})
    list(APPEND flags -D${def})
  endforeach()
  set(libs)
  foreach(lib ${A_LIBS})
    list(APPEND libs -l${lib})
  endforeach()
  set(sources)
  foreach(src ${A_SOURCES})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${src})
  endforeach()
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/native
    COMMAND ${ZAVIK_C_GCC} ${flags} ${sources} ${libs} -o ${program} -MD -MF ${program}.d
    DEPENDS ${sources} ${A_DEPENDS}
    DEPFILE ${program}.d
    COMMENT "gcc -m32 ${name}"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${program})
  set(${name}_PATH ${program} PARENT_SCOPE)
endfunction()
