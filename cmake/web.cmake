# The browser build beside the native one (-DZAVIK_WEB=ON): the logic and the web host
# built with emcmake into <build>/web (an external project, so that its compiler is
# emscripten's), the site laid out in <build>/web/site with the font bitmap and the demo of
# this build. scripts/setup --web <build>/web-deps brings emscripten, chromium, zlib's
# source and the tests' node modules.
find_program(ZAVIK_EMCMAKE emcmake REQUIRED)
find_program(ZAVIK_NODE node REQUIRED)
set(ZAVIK_WEB_DEPS ${CMAKE_BINARY_DIR}/web-deps CACHE PATH
    "zlib's source (zlib/) and the web tests' node modules (node_modules/): scripts/setup --web")
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 4)
  set(cores 4)
endif()
set(ZAVIK_WEB_JOBS ${cores} CACHE STRING "parallel jobs of the browser build")
# Debian's emscripten finds its JavaScript tools only through Debian's node modules.
set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
include(ExternalProject)
ExternalProject_Add(zavik_web
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/web
  CONFIGURE_COMMAND ${web_env} ${ZAVIK_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -DCMAKE_BUILD_TYPE=Release -DZAVIK_WERROR=${ZAVIK_WERROR}
    -DZAVIK_ZLIB_SOURCE=${ZAVIK_WEB_DEPS}/zlib -DZAVIK_WEB_ASSETS=${CMAKE_BINARY_DIR}
  BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${ZAVIK_WEB_JOBS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  DEPENDS examples font_bitmap glyph_atlas cp932_table)
set(ZAVIK_WEB_SITE ${CMAKE_BINARY_DIR}/web/site)
