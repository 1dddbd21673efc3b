# Programs run under the emulator get a Wine of their own: a prefix in this
# build folder, made once, no display, no Wine diagnostics (cmake/wine-run.in).
if(CMAKE_CROSSCOMPILING AND TOLVANE_WINE)
  set(TOLVANE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.in ${TOLVANE_WINE_RUN} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${CMAKE_BINARY_DIR}/wineprefix)
  # Every program of this build runs under it: the template generator at
  # build time as well as the tests.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVANE_WINE_RUN})
endif()
