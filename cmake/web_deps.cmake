# Dependencies of the web build (Emscripten, preset `web`). The header-only libraries come from
# the host's /usr/include, with only their own folders on the include path (the host's C headers
# must not leak into the wasm build). There are no threads in the browser build.
set(_host_inc "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${_host_inc}")
foreach(_lib nlohmann glm)
  if(NOT EXISTS "${_host_inc}/${_lib}")
    file(CREATE_LINK "/usr/include/${_lib}" "${_host_inc}/${_lib}" SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_host_inc}"
  INTERFACE_INCLUDE_DIRECTORIES "${_host_inc}")
add_library(Threads::Threads INTERFACE IMPORTED)
set(STB_INCLUDE_DIR /usr/include/stb CACHE PATH "stb single-file libraries")

# C++ exceptions are part of the game's error handling (hooks, scenario calls): kept, with the
# native wasm instructions, which cost far less size than the JavaScript emulation.
set(ZORAZ_WEB_OPT -O3 CACHE STRING "Optimisation flag for the wasm code (-O3, -Oz, ...)")
set(ZORAZ_WEB_LTO ON CACHE BOOL "Link-time optimisation for the wasm code")
set(_web_flags -fwasm-exceptions -msimd128 ${ZORAZ_WEB_OPT})
if(ZORAZ_WEB_LTO)
  list(APPEND _web_flags -flto)
endif()
# The deformation's four-wide code asks for SIMD128 by itself; letting the optimiser vectorise
# every other loop as well made the download 16 KB (gzip) bigger for no gain we could measure.
list(APPEND _web_flags -fno-vectorize -fno-slp-vectorize)
add_compile_options(${_web_flags})
set(ZORAZ_WEB_LINK_OPT "" CACHE STRING "Optimisation flag for the link-time code generation, if not ZORAZ_WEB_OPT")
add_link_options(${_web_flags} ${ZORAZ_WEB_LINK_OPT} -Wl,-mllvm,-vectorize-loops=false -Wl,-mllvm,-vectorize-slp=false)
# Coroutines live under <experimental/coroutine> in this toolchain, which warns on every use.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_compile_definitions(ZORAZ_EXPERIMENTAL_COROUTINES)
set(ZORAZ_DESKTOP OFF CACHE BOOL "" FORCE)
set(ZORAZ_TESTS OFF CACHE BOOL "" FORCE)
set(ZORAZ_BENCH OFF CACHE BOOL "" FORCE)
