# libFuzzer targets and the ctest tests that run each for a bounded time. Included
# (optionally) by tests/CMakeLists.txt, after the library targets.
#
#   json_fuzz    the JSON module (parser limits, writer round trip)
#   scene_fuzz   scene, template and data-asset files: read as `zoraz validate` does, then built
#                and woken as the game does (structure-aware mutations of the shipped assets)
#   save_fuzz    every model file reader and the binary object reader (round trips)
#
# The project is compiled with g++, which has no libFuzzer, so the fuzzers are compiled here
# with clang++ directly from the sources (-fsanitize=fuzzer,address,undefined); each source is
# compiled once and shared by the fuzzers that need it. When clang++ or its fuzzer runtime
# (Debian: libclang-rt-dev) is missing, the fuzz tests are reported as skipped.
#
# Longer runs outside the tests: see tests/fuzz/README.md.

set(ZORAZ_FUZZ_SECONDS 20 CACHE STRING "How long the json_fuzz test fuzzes (seconds)")
set(ZORAZ_FUZZ_DATA_SECONDS 8 CACHE STRING "How long the scene_fuzz and save_fuzz tests fuzz (seconds)")
set(_zoraz_fuzzers json_fuzz scene_fuzz save_fuzz)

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
  foreach(_fuzzer IN LISTS _zoraz_fuzzers)
    message(STATUS "${_fuzzer}: skipped: ${_zoraz_fuzz_skip}")
    add_test(NAME ${_fuzzer} COMMAND "${CMAKE_COMMAND}" -E echo "${_fuzzer} SKIPPED: ${_zoraz_fuzz_skip}")
    set_tests_properties(${_fuzzer} PROPERTIES SKIP_REGULAR_EXPRESSION "${_fuzzer} SKIPPED")
  endforeach()
  return()
endif()
message(STATUS "fuzzers: building with ${ZORAZ_FUZZ_CXX}")

# nlohmann's include path, unless it is one the compiler searches anyway (adding /usr/include
# explicitly would reorder the system headers).
set(_zoraz_fuzz_inc "-I${PROJECT_SOURCE_DIR}/src" "-I/usr/include/stb")
get_target_property(_nlohmann_inc nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
if(_nlohmann_inc)
  foreach(_dir IN LISTS _nlohmann_inc)
    if(NOT _dir MATCHES "^/usr(/local)?/include/?$")
      list(APPEND _zoraz_fuzz_inc "-isystem" "${_dir}")
    endif()
  endforeach()
endif()
set(_zoraz_fuzz_defs -DGLM_FORCE_CTOR_INIT -DGLM_ENABLE_EXPERIMENTAL "-DZORAZ_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")

# One object per source (shared by every fuzzer that links it), so the build runs them in
# parallel; header dependencies come from the compiler's depfiles.
set(_fuzz_obj_dir "${CMAKE_BINARY_DIR}/fuzz_obj")
function(_zoraz_fuzz_objects out_var)
  set(_objs "")
  foreach(_src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${_src}")
      set(_src "${PROJECT_SOURCE_DIR}/${_src}")
    endif()
    file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${_src}")
    string(REGEX REPLACE "[/.]" "_" _name "${_rel}")
    set(_obj "${_fuzz_obj_dir}/${_name}.o")
    get_property(_known GLOBAL PROPERTY "_zoraz_fuzz_obj_${_name}")
    if(NOT _known)
      set_property(GLOBAL PROPERTY "_zoraz_fuzz_obj_${_name}" TRUE)
      add_custom_command(
        OUTPUT "${_obj}"
        COMMAND "${ZORAZ_FUZZ_CXX}" ${_zoraz_fuzz_flags} -Wall -Wextra ${_zoraz_fuzz_defs} ${_zoraz_fuzz_inc}
                -MD -MF "${_obj}.d" -c "${_src}" -o "${_obj}"
        DEPENDS "${_src}"
        DEPFILE "${_obj}.d"
        COMMENT "fuzzers: compiling ${_rel} with clang++"
        VERBATIM)
    endif()
    list(APPEND _objs "${_obj}")
  endforeach()
  set(${out_var} ${_objs} PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY "${_fuzz_obj_dir}")

# zoraz_fuzz_target(NAME SOURCES...): the fuzzer binary ${CMAKE_BINARY_DIR}/NAME.
function(zoraz_fuzz_target name)
  _zoraz_fuzz_objects(_objs ${ARGN})
  set(_bin "${CMAKE_BINARY_DIR}/${name}")
  add_custom_command(
    OUTPUT "${_bin}"
    COMMAND "${ZORAZ_FUZZ_CXX}" ${_zoraz_fuzz_flags} ${_objs} -lpthread -o "${_bin}"
    DEPENDS ${_objs}
    COMMENT "${name}: linking"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS "${_bin}")
endfunction()

# zoraz_fuzz_test(NAME SECONDS SEEDS PATTERN MAX_LEN [DICT]): the ctest test NAME.
function(zoraz_fuzz_test name seconds seeds pattern max_len)
  set(_dict "")
  if(ARGC GREATER 5)
    set(_dict "-DDICT=${ARGV5}")
  endif()
  add_test(NAME ${name}
    COMMAND "${CMAKE_COMMAND}"
      "-DNAME=${name}"
      "-DFUZZER=${CMAKE_BINARY_DIR}/${name}"
      "-DSEEDS=${seeds}"
      "-DPATTERN=${pattern}"
      "-DWORK=${CMAKE_BINARY_DIR}/${name}_run"
      "-DSECONDS=${seconds}"
      "-DMAX_LEN=${max_len}"
      "-DFINDINGS=${PROJECT_SOURCE_DIR}/tests/fuzz/findings/${name}"
      ${_dict}
      -P "${PROJECT_SOURCE_DIR}/cmake/run_fuzz.cmake")
  # Fuzzing time plus start-up; the CI machine has 2 cores.
  set_tests_properties(${name} PROPERTIES TIMEOUT 180)
endfunction()

file(GLOB _zoraz_fuzz_json_src CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/platform/json/*.cpp")
zoraz_fuzz_target(json_fuzz
  tests/fuzz/json_fuzz.cpp ${_zoraz_fuzz_json_src}
  src/platform/core/log.cpp src/platform/core/assert.cpp src/platform/core/services.cpp
  src/platform/core/number_text.cpp src/platform/storage/storage.cpp)
zoraz_fuzz_test(json_fuzz ${ZORAZ_FUZZ_SECONDS} "${PROJECT_SOURCE_DIR}/tests/data/json-parsing" "y_*.json" 4096
  "${PROJECT_SOURCE_DIR}/tests/fuzz/json.dict")

# The data fuzzers link the whole engine layer (without the desktop front-end) and the game.
# Target sources are relative to their own folder unless globbed.
set(_zoraz_fuzz_all_src "")
foreach(_target_dir zoraz_platform:src/platform zoraz_game:src zoraz_app:src/app)
  string(REPLACE ":" ";" _pair "${_target_dir}")
  list(GET _pair 0 _target)
  list(GET _pair 1 _dir)
  get_target_property(_target_src ${_target} SOURCES)
  foreach(_src IN LISTS _target_src)
    if(NOT IS_ABSOLUTE "${_src}")
      set(_src "${PROJECT_SOURCE_DIR}/${_dir}/${_src}")
    endif()
    list(APPEND _zoraz_fuzz_all_src "${_src}")
  endforeach()
endforeach()
zoraz_fuzz_target(scene_fuzz tests/fuzz/scene_fuzz.cpp ${_zoraz_fuzz_all_src})
zoraz_fuzz_test(scene_fuzz ${ZORAZ_FUZZ_DATA_SECONDS} "${PROJECT_SOURCE_DIR}/assets" "*.json" 262144)
zoraz_fuzz_target(save_fuzz tests/fuzz/save_fuzz.cpp ${_zoraz_fuzz_all_src})
zoraz_fuzz_test(save_fuzz ${ZORAZ_FUZZ_DATA_SECONDS} "${PROJECT_SOURCE_DIR}/tests/fuzz/save_seeds" "*" 65536)
