# The browser build's compiler settings and its zlib, included by the top-level
# CMakeLists.txt when it is configured with emcmake (scripts/web).
#
# The player's endings and resets unwind as C++ exceptions, so every unit is built with
# exception catching. zlib is built here from its Debian source (scripts/setup --web
# unpacks it), because emscripten's own zlib port would download its sources.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(ZAVIK_ZLIB_SOURCE "" CACHE PATH "zlib's source folder (Debian's source package, unpacked)")
if(NOT EXISTS "${ZAVIK_ZLIB_SOURCE}/inflate.c")
  message(FATAL_ERROR "ZAVIK_ZLIB_SOURCE does not hold zlib's sources: run scripts/setup --web")
endif()
set(zlib_units adler32 compress crc32 deflate inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_units PREPEND "${ZAVIK_ZLIB_SOURCE}/")
list(TRANSFORM zlib_units APPEND ".c")
add_library(zavik_zlib STATIC ${zlib_units})
# zlib's own code, not ours: its warnings are not the build's.
target_compile_options(zavik_zlib PRIVATE -w)
target_include_directories(zavik_zlib SYSTEM PUBLIC "${ZAVIK_ZLIB_SOURCE}")
add_library(ZLIB::ZLIB ALIAS zavik_zlib)
