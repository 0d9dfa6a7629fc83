# Fails when the executable needs a display, GL or sound library: `sim`, `validate` and `report`
# must start on a machine without them; only the window module that `play` loads needs them.
# The module is read too, as a check that this reading finds such libraries where they are.
# Run with -DREADELF=<readelf> -DEXE=<zoraz> -DMODULE=<zoraz-window.so>.
set(_display_libs "libSDL|libGL|libOpenGL|libEGL|libX11|libxcb|libwayland|libopenal|libasound|libpulse")

function(needed_libraries file out)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE _dyn RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${file} failed (${_rc})")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" _lines "${_dyn}")
  set(_libs "")
  foreach(l ${_lines})
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" _lib "${l}")
    list(APPEND _libs "${_lib}")
  endforeach()
  set(${out} "${_libs}" PARENT_SCOPE)
endfunction()

# The display, GL and sound libraries among those `file` needs.
function(display_libraries file out)
  needed_libraries(${file} _all)
  set(_display "")
  foreach(l ${_all})
    if(l MATCHES "^(${_display_libs})")
      list(APPEND _display "${l}")
    endif()
  endforeach()
  set(${out} "${_display}" PARENT_SCOPE)
endfunction()

display_libraries(${EXE} _bad)
if(_bad)
  message(FATAL_ERROR "${EXE} needs display, GL or sound libraries: ${_bad} (they belong in the window module)")
endif()
display_libraries(${MODULE} _found)
if(NOT _found)
  message(FATAL_ERROR "${MODULE} lists no display library: is this the window module?")
endif()
needed_libraries(${EXE} _exe_libs)
message(STATUS "${EXE} needs only: ${_exe_libs}")
message(STATUS "the window module needs: ${_found}")
