# The Windows build: one static executable per program, no DLLs of the toolchain beside it.
enable_language(RC)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
add_link_options(-static -static-libgcc -static-libstdc++)
# The shipped programs carry no debugging symbols.
add_link_options($<$<NOT:$<CONFIG:Debug>>:-s>)

# The system DLLs the programs import are known DLLs, which Windows loads from its own folder
# only, all but comctl32: imported the usual way, it would be looked for beside the program
# first. It is delay-loaded instead, at its first call, after the launcher has limited the
# DLL search to the system folder (and to the version its manifest names).
get_filename_component(OLMA_COMPILER_NAME ${CMAKE_C_COMPILER} NAME)
string(REGEX REPLACE "-gcc(-posix|-win32)?$" "-dlltool" OLMA_DLLTOOL_NAME ${OLMA_COMPILER_NAME})
find_program(OLMA_DLLTOOL NAMES ${OLMA_DLLTOOL_NAME} REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit calls carry their argument size in the import library's names, not in the DLL's.
  set(OLMA_COMCTL32_EXPORTS "InitCommonControlsEx@4")
  set(OLMA_DLLTOOL_OPTIONS --kill-at)
else()
  set(OLMA_COMCTL32_EXPORTS "InitCommonControlsEx")
  set(OLMA_DLLTOOL_OPTIONS)
endif()
set(OLMA_COMCTL32_DEF ${CMAKE_BINARY_DIR}/delay/comctl32.def)
set(OLMA_COMCTL32_DELAY ${CMAKE_BINARY_DIR}/delay/libcomctl32-delay.a)
file(WRITE ${OLMA_COMCTL32_DEF} "LIBRARY comctl32.dll\nEXPORTS\n${OLMA_COMCTL32_EXPORTS}\n")
add_custom_command(OUTPUT ${OLMA_COMCTL32_DELAY}
  COMMAND ${OLMA_DLLTOOL} ${OLMA_DLLTOOL_OPTIONS} --input-def ${OLMA_COMCTL32_DEF}
          --output-delaylib ${OLMA_COMCTL32_DELAY}
  DEPENDS ${OLMA_COMCTL32_DEF}
  COMMENT "Delay-load library for comctl32.dll")
add_custom_target(olma_delay_imports DEPENDS ${OLMA_COMCTL32_DELAY})

add_library(olma_windows_libraries INTERFACE)
add_dependencies(olma_windows_libraries olma_delay_imports)
target_link_libraries(olma_windows_libraries INTERFACE
  ws2_32 wbemuuid ole32 oleaut32 shell32 ${OLMA_COMCTL32_DELAY} user32 gdi32 advapi32)

# The launcher's resources: the manifest (administrator rights, common controls 6,
# per-monitor DPI awareness) and the version with the product's revision.
configure_file(${CMAKE_SOURCE_DIR}/src/app/win32/version.h.in
               ${CMAKE_BINARY_DIR}/generated/olma_version.h @ONLY)

function(olma_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.rc)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.manifest)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated
                                              ${CMAKE_SOURCE_DIR}/src/app/win32)
  # A windowed program: no console window opens when it is started from the desktop.
  target_link_options(${target} PRIVATE -mwindows)
endfunction()
