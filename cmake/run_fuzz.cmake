# Runs the json_fuzz libFuzzer binary for a bounded time on a fresh seed corpus.
#   cmake -DFUZZER=... -DSEEDS=<folder with y_*.json> -DWORK=<scratch folder> -DSECONDS=20
#         [-DDICT=<libFuzzer dictionary>] -P run_fuzz.cmake
# The corpus is rebuilt from the seeds every run (libFuzzer adds its finds to it), so runs do
# not drift. A failing input is kept in WORK/artifacts until the next run.
foreach(_var FUZZER SEEDS WORK SECONDS)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "run_fuzz.cmake: ${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}/corpus" "${WORK}/artifacts")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB _seeds "${SEEDS}/y_*.json")
if(NOT _seeds)
  message(FATAL_ERROR "json_fuzz: no seed files ${SEEDS}/y_*.json")
endif()
file(COPY ${_seeds} DESTINATION "${WORK}/corpus" NO_SOURCE_PERMISSIONS)
list(LENGTH _seeds _count)
message(STATUS "json_fuzz: ${_count} seeds, fuzzing for ${SECONDS} s")

set(_dict_arg "")
if(DEFINED DICT AND EXISTS "${DICT}")
  set(_dict_arg "-dict=${DICT}")
endif()

execute_process(
  COMMAND "${FUZZER}" ${_dict_arg}
    "-max_total_time=${SECONDS}" -max_len=4096 -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 "-artifact_prefix=${WORK}/artifacts/"
    "${WORK}/corpus"
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "json_fuzz: the fuzzer failed (${_rc}); the input is in ${WORK}/artifacts")
endif()
message(STATUS "json_fuzz: no failure in ${SECONDS} s")
