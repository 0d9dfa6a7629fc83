# Layout checks run by ctest next to the tests (included from tests/CMakeLists.txt).
#
# platform_includes_no_game: the engine layer (src/platform) includes no game folder.
# headers_self_contained:    every header under src/ compiles on its own (one generated
#                            translation unit per header, built on demand by the test).

add_test(NAME platform_includes_no_game
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/src -P ${PROJECT_SOURCE_DIR}/cmake/check_platform_includes.cmake)

file(GLOB_RECURSE _hc_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*.h)
if(NOT TARGET zoraz_desktop)
  list(FILTER _hc_headers EXCLUDE REGEX "^platform/desktop/")
endif()
set(_hc_src "")
foreach(h ${_hc_headers})
  string(MAKE_C_IDENTIFIER "${h}" _id)
  set(_f ${PROJECT_BINARY_DIR}/header_check/${_id}.cpp)
  file(CONFIGURE OUTPUT ${_f} CONTENT "#include \"${h}\"\n" @ONLY)
  list(APPEND _hc_src ${_f})
endforeach()
add_library(zoraz_header_check OBJECT EXCLUDE_FROM_ALL ${_hc_src})
target_compile_options(zoraz_header_check PRIVATE ${ZORAZ_COMMON_FLAGS})
target_link_libraries(zoraz_header_check PRIVATE zoraz_app)
if(TARGET zoraz_desktop)
  target_link_libraries(zoraz_header_check PRIVATE zoraz_desktop)
endif()
add_test(NAME headers_self_contained
  COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target zoraz_header_check -j 4)

# headless_needs_no_display_library: the executable (sim, validate, report) needs no display, GL
#                                    or sound library; the window module of `play` holds them.
if(TARGET zoraz-window)
  find_program(ZORAZ_READELF NAMES readelf ${CMAKE_READELF} REQUIRED)
  add_test(NAME headless_needs_no_display_library
    COMMAND ${CMAKE_COMMAND} -DREADELF=${ZORAZ_READELF} -DEXE=$<TARGET_FILE:zoraz>
      -DMODULE=$<TARGET_FILE:zoraz-window> -P ${PROJECT_SOURCE_DIR}/cmake/check_headless_libraries.cmake)
endif()
