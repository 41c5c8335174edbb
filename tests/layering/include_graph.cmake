# Checks the include graph of the sources against the layering: each rule names a folder
# (or file) of src/ and the quoted includes its files may not have. Run as
#   cmake -DSOURCE_DIR=<src> -P include_graph.cmake
# and fails with every include that breaks a rule.
#
# The rules, from the bottom up (each folder may use those before it):
#   core, console, services, display, shell, debugger, session, host, app
# - the core (the Cpu: machine, loop, instructions) includes only the core;
# - the components (console, services, display, shell, debugger, and media, the video
#   recorder beside them) include no session
#   file (the composition root, run control, the tick, states, recording) and no host but
#   the Host interface (host/host.h);
# - the debugger is not included by the components below it; media only by the hosts;
# - at most five files of src/ include the composition root (session/player.h).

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

check(core "^core/" ".")
foreach(folder console services display shell debugger media)
  check(${folder} "^host/host\\.h$" "^(session/|host/|app/)")
endforeach()
foreach(folder console services display shell)
  check(${folder} "^$" "^debugger/")
endforeach()
foreach(folder console services display shell debugger session)
  check(${folder} "^$" "^media/")
endforeach()

# The composition root's header: included by at most five files of src/.
file(GLOB_RECURSE all_sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(root_users "")
foreach(file ${all_sources})
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"session/player\\.h\"")
  if(lines)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    list(APPEND root_users "src/${name}")
  endif()
endforeach()
list(LENGTH root_users root_count)
if(root_count GREATER 5)
  list(JOIN root_users "\n  " text)
  list(APPEND violations "${root_count} files include session/player.h (at most 5):\n  ${text}")
endif()

list(REMOVE_DUPLICATES violations)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes that break the layering:\n  ${text}")
endif()
message(STATUS "the include graph keeps the layering")
