# zavik_guest(OUT_VAR DIR [MAPS] SOURCES...): assembles each NASM guest source into
# DIR/<name>.bin and appends the outputs to OUT_VAR. With MAPS, a source that uses
# ZAVIK_APP also gets its symbol map DIR/<name>.map, which the player then loads. The
# SDK's include folder is on the include path.
function(zavik_guest out_var dir)
  set(outputs)
  set(sources ${ARGN})
  set(maps OFF)
  if(sources AND "${ARGV2}" STREQUAL "MAPS")
    list(REMOVE_AT sources 0)
    set(maps ON)
  endif()
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    set(bin ${dir}/${name}.bin)
    set(map_args)
    if(maps)
      set(map_args -DZAVIK_MAP_FILE=${dir}/${name}.map)
    endif()
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${NASM} -f bin -I${CMAKE_SOURCE_DIR}/sdk/ ${map_args} -o ${bin} ${src}
      DEPENDS ${src} ${CMAKE_SOURCE_DIR}/sdk/zavik.inc
      COMMENT "nasm ${name}.asm"
      VERBATIM)
    list(APPEND outputs ${bin})
  endforeach()
  set(${out_var} ${${out_var}} ${outputs} PARENT_SCOPE)
endfunction()
