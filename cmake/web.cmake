# The web executables (Emscripten, preset `web`), included from src/app/CMakeLists.txt:
#   build/web/index.html, zoraz.js, zoraz.wasm, zoraz.data   the browser game and its packed data
#   build/web/zoraz-cli.js, zoraz-cli.wasm                    `node zoraz-cli.js sim ...` on the real file system
# tools/web_pack.py makes the one-file zoraz.html and the size report from these.
set(ZORAZ_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the web build puts the files it ships")
file(MAKE_DIRECTORY "${ZORAZ_WEB_OUT}")
set(_common_link -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576)

# ---- node: the headless game with exactly the native command line -----------------------------
add_executable(zoraz-cli main.cpp window_module.cpp report.cpp validate_play.cpp)
target_compile_options(zoraz-cli PRIVATE ${ZORAZ_COMMON_FLAGS})
target_link_libraries(zoraz-cli PRIVATE zoraz_app)
target_link_options(zoraz-cli PRIVATE ${_common_link} -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free])
set_target_properties(zoraz-cli PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZORAZ_WEB_OUT}")
# Like the native build tree: the data folder next to the program is a link to the sources.
if(NOT EXISTS "${ZORAZ_WEB_OUT}/assets")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/assets" "${ZORAZ_WEB_OUT}/assets" SYMBOLIC)
endif()

# ---- browser ------------------------------------------------------------------------------------
# The data as the browser gets it: the assets and the shipped scenarios, with the fonts cut down
# to the characters the game can show.
set(_pack "${CMAKE_BINARY_DIR}/pack")
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*" "${PROJECT_SOURCE_DIR}/tests/scenarios/*.txt")
add_custom_command(
  OUTPUT "${_pack}/stamp"
  COMMAND python3 "${PROJECT_SOURCE_DIR}/tools/web_pack.py" data --source "${PROJECT_SOURCE_DIR}" --out "${_pack}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_pack}/stamp"
  DEPENDS ${_asset_files} "${PROJECT_SOURCE_DIR}/tools/web_pack.py"
  COMMENT "Packing the game data for the web (fonts subset to the characters in use)")
add_custom_target(zoraz_web_data DEPENDS "${_pack}/stamp")

add_executable(zoraz web_main.cpp ad_overlay.cpp front_end.cpp)
add_dependencies(zoraz zoraz_web_data)
target_compile_options(zoraz PRIVATE ${ZORAZ_COMMON_FLAGS})
target_compile_definitions(zoraz PRIVATE ZORAZ_WEB=1)
target_link_libraries(zoraz PRIVATE zoraz_app zoraz_web)
target_link_options(zoraz PRIVATE ${_common_link}
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_zoraz_web_event]
  "--preload-file" "${_pack}/data@/"
  "--pre-js" "${PROJECT_SOURCE_DIR}/web/pre.js")
set_target_properties(zoraz PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZORAZ_WEB_OUT}"
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/pre.js;${_pack}/stamp")
# The shell page follows its source on every build, also when the game itself is unchanged.
add_custom_command(OUTPUT "${ZORAZ_WEB_OUT}/index.html"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/web/index.html" "${ZORAZ_WEB_OUT}/index.html"
  DEPENDS "${PROJECT_SOURCE_DIR}/web/index.html")
add_custom_target(zoraz_web_page ALL DEPENDS "${ZORAZ_WEB_OUT}/index.html")
