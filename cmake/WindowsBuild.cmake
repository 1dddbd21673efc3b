# The whole program for 64-bit Windows (cmake/mingw-w64-x86_64.cmake with
# TOLVANE_WINDOWS_PREFIX): Qt's and OpenSSL's DLLs and the plugins the
# programs load are copied beside the programs in bin/, as a Windows
# installation has them, so that the programs and tests run from there
# under Wine with no search path set.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
include(${PROJECT_SOURCE_DIR}/cmake/WineRun.cmake)

set(TOLVANE_WINDOWS_DLLS Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Sql Qt6Test
    libcrypto-3-x64 libssl-3-x64 libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
set(TOLVANE_WINDOWS_PLUGINS platforms/qwindows platforms/qoffscreen platforms/qminimal
    styles/qwindowsvistastyle sqldrivers/qsqlodbc tls/qschannelbackend tls/qopensslbackend
    imageformats/qico)
set(windows_bin ${CMAKE_BINARY_DIR}/bin)
foreach(dll ${TOLVANE_WINDOWS_DLLS})
  file(COPY ${TOLVANE_WINDOWS_PREFIX}/bin/${dll}.dll DESTINATION ${windows_bin})
endforeach()
foreach(plugin ${TOLVANE_WINDOWS_PLUGINS})
  get_filename_component(plugin_dir ${plugin} DIRECTORY)
  file(COPY ${TOLVANE_WINDOWS_PREFIX}/plugins/${plugin}.dll DESTINATION ${windows_bin}/${plugin_dir})
endforeach()
