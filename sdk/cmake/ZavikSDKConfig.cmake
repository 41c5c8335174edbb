# find_package(ZavikSDK): the ZAVIK SDK of an installed player. Gives zavik_c_app() (see
# zavik_c.cmake) and ZAVIK_SDK_DIR, the folder of zavik.inc (for nasm -I) and c/.
get_filename_component(ZAVIK_SDK_DIR ${CMAKE_CURRENT_LIST_DIR}/../../zavik/sdk ABSOLUTE)
set(ZAVIK_SDK_INCLUDE_DIR ${ZAVIK_SDK_DIR})
include(${ZAVIK_SDK_DIR}/c/zavik_c.cmake)
set(ZavikSDK_FOUND TRUE)
