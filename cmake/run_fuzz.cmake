# Runs a libFuzzer binary for a bounded time on a fresh seed corpus.
#   cmake -DNAME=json_fuzz -DFUZZER=... -DSEEDS=<folder> -DPATTERN=<glob, searched below SEEDS>
#         -DWORK=<scratch folder> -DSECONDS=20 [-DMAX_LEN=4096] [-DDICT=<dictionary>]
#         [-DFINDINGS=<folder of inputs that found faults before>]
#         -P run_fuzz.cmake
# The corpus is rebuilt from the seeds every run (libFuzzer adds its finds to it), so runs do
# not drift. A failing input is kept in WORK/artifacts until the next run.
foreach(_var NAME FUZZER SEEDS PATTERN WORK SECONDS)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "run_fuzz.cmake: ${_var} is not set")
  endif()
endforeach()
if(NOT DEFINED MAX_LEN)
  set(MAX_LEN 4096)
endif()

file(REMOVE_RECURSE "${WORK}/corpus" "${WORK}/artifacts")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB_RECURSE _seeds "${SEEDS}/${PATTERN}")
if(NOT _seeds)
  message(FATAL_ERROR "${NAME}: no seed files ${SEEDS}/${PATTERN}")
endif()
# Seeds from different folders may share a name: each gets a numbered one.
set(_n 0)
foreach(_seed IN LISTS _seeds)
  get_filename_component(_base "${_seed}" NAME)
  configure_file("${_seed}" "${WORK}/corpus/${_n}_${_base}" COPYONLY)
  math(EXPR _n "${_n} + 1")
endforeach()
message(STATUS "${NAME}: ${_n} seeds, fuzzing for ${SECONDS} s")

set(_dict_arg "")
if(DEFINED DICT AND EXISTS "${DICT}")
  set(_dict_arg "-dict=${DICT}")
endif()

# Inputs that once found a fault run first, each once: they must stay harmless.
if(DEFINED FINDINGS AND IS_DIRECTORY "${FINDINGS}")
  file(GLOB _findings "${FINDINGS}/*")
  if(_findings)
    execute_process(COMMAND "${FUZZER}" ${_findings} RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${NAME}: an earlier finding in ${FINDINGS} fails again (${_rc})")
    endif()
  endif()
endif()

execute_process(
  COMMAND "${FUZZER}" ${_dict_arg}
    "-max_total_time=${SECONDS}" "-max_len=${MAX_LEN}" -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 "-artifact_prefix=${WORK}/artifacts/"
    "${WORK}/corpus"
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: the fuzzer failed (${_rc}); the input is in ${WORK}/artifacts")
endif()
message(STATUS "${NAME}: no failure in ${SECONDS} s")
