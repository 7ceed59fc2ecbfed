# The Windows build: one static executable per program, no DLLs of the toolchain beside it.
enable_language(RC)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
add_link_options(-static -static-libgcc -static-libstdc++)
# The shipped programs carry no debugging symbols.
add_link_options($<$<NOT:$<CONFIG:Debug>>:-s>)

add_library(olma_windows_libraries INTERFACE)
target_link_libraries(olma_windows_libraries INTERFACE
  ws2_32 wbemuuid ole32 oleaut32 shell32 comctl32 user32 gdi32 advapi32)

# The launcher's resources: the manifest (administrator rights, common controls 6,
# per-monitor DPI awareness), the icon and the version with the product's revision.
configure_file(${CMAKE_SOURCE_DIR}/src/app/win32/version.h.in
               ${CMAKE_BINARY_DIR}/generated/olma_version.h @ONLY)

function(olma_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.rc)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.manifest;${CMAKE_SOURCE_DIR}/src/app/win32/olma-setup.ico")
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated
                                              ${CMAKE_SOURCE_DIR}/src/app/win32
                                              ${CMAKE_SOURCE_DIR}/src)
  # A windowed program: no console window opens when it is started from the desktop.
  target_link_options(${target} PRIVATE -mwindows)
endfunction()
