# A shipped build must not go out with a development switch on: release builds run
# `zoraz validate --release` over the shipped data and fail when any switch breaks its
# shipped value (or any scene, template or asset has a problem). The check reruns whenever
# the data or the executable changes.
#
#   zoraz_release_check(<executable target>)
#
# A cross build (the web build) runs it through CMAKE_CROSSCOMPILING_EMULATOR, as CMake does
# for every custom command that names an executable target.
function(zoraz_release_check exe)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.json)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${exe}-release-check.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${exe} validate --release --data ${CMAKE_SOURCE_DIR}/assets
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${exe} ${data}
    COMMENT "Checking the shipped data and the development switches (${exe} validate --release)"
    VERBATIM)
  add_custom_target(${exe}_release_check ALL DEPENDS ${stamp})
endfunction()
