# Checks the include graph of the sources against the layering: each rule names a folder
# (or file) of src/ and the quoted includes its files may not have. Run as
#   cmake -DSOURCE_DIR=<src> -P include_graph.cmake
# and fails with every include that breaks a rule.
#
# The rules:
# - the core (machine, loop, instructions) includes only the core, the console and
#   player.h, and reaches the services only by the gate call (services/dispatch.h);
# - nothing below the tick includes it (tick.h), and no logic includes a host.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "include_graph.cmake: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(violations "")

# check(FOLDER ALLOWED_REGEX FORBIDDEN_REGEX): a quoted include of a file under FOLDER
# that matches FORBIDDEN_REGEX and not ALLOWED_REGEX breaks the rule.
function(check folder allowed forbidden)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  if(NOT files)
    message(FATAL_ERROR "include_graph.cmake: no sources under ${SOURCE_DIR}/${folder}")
  endif()
  set(found "")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(included MATCHES "${forbidden}" AND NOT included MATCHES "${allowed}")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        list(APPEND found "src/${name} includes ${included}")
      endif()
    endforeach()
  endforeach()
  set(violations ${violations} ${found} PARENT_SCOPE)
endfunction()

check(core "^(core/|console/|player\\.h$|services/dispatch\\.h$)" ".")
foreach(folder core services display shell console)
  check(${folder} "^$" "^(tick\\.h|host/qt/|host/headless/|app/)")
endforeach()

list(REMOVE_DUPLICATES violations)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes that break the layering:\n  ${text}")
endif()
message(STATUS "the include graph keeps the layering")
