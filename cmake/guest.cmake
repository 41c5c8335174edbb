# zavik_guest(OUT_VAR DIR SOURCES...): assembles each NASM guest source into DIR/<name>.bin
# (with its symbol map DIR/<name>.map when it uses ZAVIK_APP) and appends the outputs to
# OUT_VAR. The SDK's include folder is on the include path.
function(zavik_guest out_var dir)
  set(outputs)
  foreach(src ${ARGN})
    get_filename_component(name ${src} NAME_WE)
    set(bin ${dir}/${name}.bin)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${NASM} -f bin -I${CMAKE_SOURCE_DIR}/sdk/ -DZAVIK_MAP_FILE=${dir}/${name}.map -o ${bin} ${src}
      DEPENDS ${src} ${CMAKE_SOURCE_DIR}/sdk/zavik.inc
      COMMENT "nasm ${name}.asm"
      VERBATIM)
    list(APPEND outputs ${bin})
  endforeach()
  set(${out_var} ${${out_var}} ${outputs} PARENT_SCOPE)
endfunction()
