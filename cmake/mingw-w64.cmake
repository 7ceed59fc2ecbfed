# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OLMA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OLMA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OLMA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OLMA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OLMA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine when the build needs to run one.
find_program(OLMA_WINE wine)
if(OLMA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OLMA_WINE})
endif()
