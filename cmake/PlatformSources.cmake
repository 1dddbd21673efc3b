# tolvane_platform_sources(VAR): on Windows, each file in the current
# folder's windows/ subfolder takes the place of the file of its name in the
# list VAR, so a part that differs by system keeps one header and one
# interface, and the system's implementation is chosen at build time.
function(tolvane_platform_sources var)
  if(NOT WIN32)
    return()
  endif()
  set(sources ${${var}})
  file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)
  foreach(source ${windows_sources})
    get_filename_component(source_name ${source} NAME)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${source_name})
  endforeach()
  list(APPEND sources ${windows_sources})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
