# A shipped build must not go out with a development switch on: release builds run
# `zoraz validate --release` over the shipped data and fail when any switch breaks its
# shipped value (or any scene, template or asset has a problem). The check reruns whenever
# the data or the executable changes.
#
#   zoraz_release_check(<executable target>)
#
# A cross build (the web build) cannot run its own executable here: give it a native one with
# -DZORAZ_HOST_ZORAZ=/path/to/build/release/zoraz and the same check runs on the same data.
set(ZORAZ_HOST_ZORAZ "" CACHE FILEPATH "A native zoraz executable that checks the data of a cross build")

function(zoraz_release_check exe)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    if(NOT ZORAZ_HOST_ZORAZ)
      message(WARNING "Cross build without ZORAZ_HOST_ZORAZ: the shipped-switch check (zoraz validate --release) does not run")
      return()
    endif()
    set(checker ${ZORAZ_HOST_ZORAZ})
    set(depends "")
  else()
    set(checker ${exe})
    set(depends ${exe})
  endif()
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.json)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${exe}-release-check.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${checker} validate --release --data ${CMAKE_SOURCE_DIR}/assets
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${depends} ${data}
    COMMENT "Checking the shipped data and the development switches (zoraz validate --release)"
    VERBATIM)
  add_custom_target(${exe}_release_check ALL DEPENDS ${stamp})
endfunction()
