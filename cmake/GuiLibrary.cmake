# tolvane_gui_library(NAME lib1 lib2 ...): the window library of the current
# folder, built from its gui/ subfolder over the libraries named (the folder's
# core library first), and only when the GUI is built (TOLVANE_GUI).
function(tolvane_gui_library name)
  if(NOT TOLVANE_GUI)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.h)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARGN})
  tolvane_warnings(${name})
endfunction()
