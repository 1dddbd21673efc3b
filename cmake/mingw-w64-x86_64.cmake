# Cross-building for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread
# needs). The engine alone links libgcc, libstdc++ and winpthread
# statically, so its programs run (under Wine, too) without any of MinGW's
# DLLs beside them; the whole program shares them with Qt's DLLs.
#
# TOLVANE_WINDOWS_PREFIX (a CMake variable or the environment) names a folder
# holding Qt 6 and OpenSSL 3 built for this target (scripts/windows-deps makes
# or unpacks one): with it the whole program is built, without it only the
# storage engine and its tests (cmake/EngineOnly.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVANE_MINGW_PREFIX}-windres)

if(NOT TOLVANE_WINDOWS_PREFIX AND DEFINED ENV{TOLVANE_WINDOWS_PREFIX})
  set(TOLVANE_WINDOWS_PREFIX "$ENV{TOLVANE_WINDOWS_PREFIX}")
endif()
# try_compile() projects read this file again: they get the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVANE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANE_MINGW_PREFIX})
if(TOLVANE_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TOLVANE_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${TOLVANE_WINDOWS_PREFIX})
  set(OPENSSL_ROOT_DIR ${TOLVANE_WINDOWS_PREFIX})
  # moc, rcc and uic are the build machine's own (Debian's Qt of the same version).
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT TOLVANE_WINDOWS_PREFIX)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Programs built here run under Wine: the tests, and build steps that run
# a program just built. Debian 12 ships the 64-bit loader outside PATH.
find_program(TOLVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(TOLVANE_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TOLVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVANE_WINE})
endif()
