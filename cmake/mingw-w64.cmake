# Cross-building for Windows with Debian's mingw-w64 (posix threads). The shipped programs are
# 32-bit: they run on 32-bit Windows and, under WoW64, on 64-bit Windows.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DOLMA_WINDOWS_ARCH=x86_64
set(OLMA_WINDOWS_ARCH i686 CACHE STRING "Processor of the Windows programs: i686 or x86_64")
set_property(CACHE OLMA_WINDOWS_ARCH PROPERTY STRINGS i686 x86_64)
if(NOT OLMA_WINDOWS_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "OLMA_WINDOWS_ARCH must be i686 or x86_64, not ${OLMA_WINDOWS_ARCH}")
endif()
# The test projects of try_compile read this file again and need the same choice.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OLMA_WINDOWS_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${OLMA_WINDOWS_ARCH})

set(OLMA_MINGW_PREFIX ${OLMA_WINDOWS_ARCH}-w64-mingw32)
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
