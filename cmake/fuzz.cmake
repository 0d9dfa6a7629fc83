# libFuzzer target for the JSON module, and the ctest test `json_fuzz` that runs it for a
# bounded time. Included (optionally) by the main CMakeLists inside if(ZORAZ_TESTS).
#
# The project is compiled with g++, which has no libFuzzer, so the fuzzer is compiled here with
# clang++ directly from the sources (-fsanitize=fuzzer,address,undefined). When clang++ or its
# fuzzer runtime (Debian: libclang-rt-dev) is missing, `json_fuzz` is reported as skipped.

set(ZORAZ_FUZZ_SECONDS 20 CACHE STRING "How long the json_fuzz test fuzzes (seconds)")

find_program(ZORAZ_FUZZ_CXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
set(_zoraz_fuzz_flags -std=c++20 -g -O1 -fno-omit-frame-pointer
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
set(_zoraz_fuzz_skip "")

if(NOT ZORAZ_FUZZ_CXX)
  set(_zoraz_fuzz_skip "clang++ not found (install clang and libclang-rt-dev)")
else()
  # A tiny test compile: clang++ without its fuzzer / sanitizer runtime fails only at link time.
  set(_probe_dir "${CMAKE_BINARY_DIR}/fuzz_probe")
  file(MAKE_DIRECTORY "${_probe_dir}")
  file(WRITE "${_probe_dir}/probe.cpp"
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND "${ZORAZ_FUZZ_CXX}" ${_zoraz_fuzz_flags} "${_probe_dir}/probe.cpp" -o "${_probe_dir}/probe"
    RESULT_VARIABLE _probe_rc OUTPUT_VARIABLE _probe_out ERROR_VARIABLE _probe_out)
  if(NOT _probe_rc EQUAL 0)
    string(REGEX REPLACE "\n.*" "" _probe_first "${_probe_out}")
    set(_zoraz_fuzz_skip
      "${ZORAZ_FUZZ_CXX} cannot build a libFuzzer binary (install libclang-rt-dev): ${_probe_first}")
  endif()
endif()

if(_zoraz_fuzz_skip)
  message(STATUS "json_fuzz: skipped: ${_zoraz_fuzz_skip}")
  add_test(NAME json_fuzz COMMAND "${CMAKE_COMMAND}" -E echo "json_fuzz SKIPPED: ${_zoraz_fuzz_skip}")
  set_tests_properties(json_fuzz PROPERTIES SKIP_REGULAR_EXPRESSION "json_fuzz SKIPPED")
  return()
endif()
message(STATUS "json_fuzz: building with ${ZORAZ_FUZZ_CXX}")

file(GLOB _zoraz_fuzz_json_src CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/json/*.cpp")
file(GLOB _zoraz_fuzz_json_hdr CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/json/*.h")
set(_zoraz_fuzz_src
  "${CMAKE_SOURCE_DIR}/tests/fuzz/json_fuzz.cpp"
  ${_zoraz_fuzz_json_src}
  "${CMAKE_SOURCE_DIR}/src/platform/core/log.cpp"
  "${CMAKE_SOURCE_DIR}/src/platform/core/services.cpp"
  "${CMAKE_SOURCE_DIR}/src/platform/core/number_text.cpp")
set(_zoraz_fuzz_hdr ${_zoraz_fuzz_json_hdr} "${CMAKE_SOURCE_DIR}/src/platform/core/log.h"
  "${CMAKE_SOURCE_DIR}/src/platform/core/services.h" "${CMAKE_SOURCE_DIR}/src/platform/core/number_text.h")

# nlohmann's include path, unless it is one the compiler searches anyway (adding /usr/include
# explicitly would reorder the system headers).
set(_zoraz_fuzz_inc "-I${CMAKE_SOURCE_DIR}/src")
get_target_property(_nlohmann_inc nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
if(_nlohmann_inc)
  foreach(_dir IN LISTS _nlohmann_inc)
    if(NOT _dir MATCHES "^/usr(/local)?/include/?$")
      list(APPEND _zoraz_fuzz_inc "-isystem" "${_dir}")
    endif()
  endforeach()
endif()

# One object per source so that the build runs them in parallel.
set(_fuzz_obj_dir "${CMAKE_BINARY_DIR}/json_fuzz_obj")
file(MAKE_DIRECTORY "${_fuzz_obj_dir}")
set(_zoraz_fuzz_objs "")
foreach(_src IN LISTS _zoraz_fuzz_src)
  get_filename_component(_name "${_src}" NAME_WE)
  set(_obj "${_fuzz_obj_dir}/${_name}.o")
  add_custom_command(
    OUTPUT "${_obj}"
    COMMAND "${ZORAZ_FUZZ_CXX}" ${_zoraz_fuzz_flags} -Wall -Wextra ${_zoraz_fuzz_inc} -c "${_src}" -o "${_obj}"
    DEPENDS "${_src}" ${_zoraz_fuzz_hdr}
    COMMENT "json_fuzz: compiling ${_name}.cpp with clang++"
    VERBATIM)
  list(APPEND _zoraz_fuzz_objs "${_obj}")
endforeach()

set(ZORAZ_JSON_FUZZER "${CMAKE_BINARY_DIR}/json_fuzz")
add_custom_command(
  OUTPUT "${ZORAZ_JSON_FUZZER}"
  COMMAND "${ZORAZ_FUZZ_CXX}" ${_zoraz_fuzz_flags} ${_zoraz_fuzz_objs} -o "${ZORAZ_JSON_FUZZER}"
  DEPENDS ${_zoraz_fuzz_objs}
  COMMENT "json_fuzz: linking"
  VERBATIM)
add_custom_target(json_fuzz_build ALL DEPENDS "${ZORAZ_JSON_FUZZER}")

add_test(NAME json_fuzz
  COMMAND "${CMAKE_COMMAND}"
    "-DFUZZER=${ZORAZ_JSON_FUZZER}"
    "-DSEEDS=${PROJECT_SOURCE_DIR}/tests/data/json-parsing"
    "-DWORK=${CMAKE_BINARY_DIR}/json_fuzz_run"
    "-DSECONDS=${ZORAZ_FUZZ_SECONDS}"
    "-DDICT=${CMAKE_SOURCE_DIR}/tests/fuzz/json.dict"
    -P "${CMAKE_SOURCE_DIR}/cmake/run_fuzz.cmake")
# 20 s of fuzzing plus start-up; the CI machine has 2 cores.
set_tests_properties(json_fuzz PROPERTIES TIMEOUT 120)
