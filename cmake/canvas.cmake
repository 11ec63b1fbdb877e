# The drawing canvas: native backends over Cairo, FreeType and fontconfig, the recording canvas
# and its trace, their tests and benchmark, and the web canvas test in headless Chromium.

find_package(PkgConfig REQUIRED)
pkg_check_modules(NV_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft cairo-pdf cairo-svg)
pkg_check_modules(NV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(NV_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# The font configuration, with its cache in the build tree (see fonts.conf.in). The cache keeps
# the names the configuration gives fonts when they are scanned, and fontconfig does not notice a
# changed configuration: each version of it gets a cache directory of its own.
set(NV_FONTS_CONF_IN ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/fonts.conf.in)
file(MD5 ${NV_FONTS_CONF_IN} NV_FONTS_CONF_HASH)
string(SUBSTRING ${NV_FONTS_CONF_HASH} 0 12 NV_FONTS_CONF_HASH)
set(NV_FONTS_DIR ${CMAKE_BINARY_DIR}/fonts)
set(NV_FONT_CACHE_DIR ${NV_FONTS_DIR}/cache-${NV_FONTS_CONF_HASH})
set(NV_FONT_CACHE_ELEMENT "<cachedir>${NV_FONT_CACHE_DIR}</cachedir>")
configure_file(${NV_FONTS_CONF_IN} ${NV_FONTS_DIR}/fonts.conf @ONLY)
file(MAKE_DIRECTORY ${NV_FONT_CACHE_DIR})
# The installed program's copy (share/nv/fonts.conf): its cache goes into the reader's own cache
# folder ($XDG_CACHE_HOME/nv), again one folder per version of the configuration.
set(NV_FONT_CACHE_ELEMENT "<cachedir prefix=\"xdg\">nv/fontconfig-${NV_FONTS_CONF_HASH}</cachedir>")
configure_file(${NV_FONTS_CONF_IN} ${NV_FONTS_DIR}/installed/fonts.conf @ONLY)

# The music font built in this tree; font/CMakeLists.txt sets NV_MUSIC_FONT_FILE.
if(NOT NV_MUSIC_FONT_FILE)
  set(NV_MUSIC_FONT_FILE ${CMAKE_BINARY_DIR}/font/ZuderurUzidA.ttf)
endif()

# Where the program finds its font configuration, music font and viewer bundle: in this build tree.
# The installed program compiles data_files.cpp itself with NV_INSTALLED_LAYOUT instead
# (cmake/installer.cmake), so that no path of the build tree is in it.
add_library(nv_data_files STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/data_files.cpp)
target_include_directories(nv_data_files PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_compile_definitions(nv_data_files PRIVATE
  NV_FONTS_CONF_FILE="${NV_FONTS_DIR}/fonts.conf"
  NV_MUSIC_FONT_FILE="${NV_MUSIC_FONT_FILE}")

add_library(nv_canvas_native STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/font_faces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/glyph_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/canvas_cairo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/canvas_cairo_raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/recording_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/canvas_trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/font_registry_native.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/native_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/canvas_factory.cpp
)
target_include_directories(nv_canvas_native PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(nv_canvas_native
  PUBLIC nv_platform_native nlohmann_json::nlohmann_json nv_data_files
  PRIVATE PkgConfig::NV_CAIRO PkgConfig::NV_FREETYPE PkgConfig::NV_FONTCONFIG)

set(NV_CANVAS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/canvas)

if(NV_TESTS)
  file(GLOB NV_CANVAS_TEST_SOURCES CONFIGURE_DEPENDS ${NV_CANVAS_TEST_DIR}/test_*.cpp)
  add_executable(nv_canvas_tests ${NV_CANVAS_TEST_SOURCES} ${NV_CANVAS_TEST_DIR}/canvas_scene.cpp)
  target_include_directories(nv_canvas_tests PRIVATE ${NV_CANVAS_TEST_DIR})
  # The tests reach FreeType for reference outlines and Cairo for reading back PNG files.
  target_link_libraries(nv_canvas_tests PRIVATE nv_canvas_native PkgConfig::NV_CAIRO PkgConfig::NV_FREETYPE
    GTest::gtest GTest::gtest_main)
  target_compile_definitions(nv_canvas_tests PRIVATE NV_MUSIC_FONT_FILE="${NV_MUSIC_FONT_FILE}")
  if(TARGET nv_music_font)
    add_dependencies(nv_canvas_tests nv_music_font)
  endif()
  gtest_discover_tests(nv_canvas_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endif()

if(NV_BENCH)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(nv_canvas_bench ${CMAKE_CURRENT_LIST_DIR}/../bench/canvas/bench_canvas.cpp)
    target_link_libraries(nv_canvas_bench PRIVATE nv_canvas_native benchmark::benchmark benchmark::benchmark_main)
    if(TARGET nv_music_font)
      add_dependencies(nv_canvas_bench nv_music_font)
    endif()
  endif()
endif()


# The web canvas test: the test scene drawn by the Canvas2D backend in headless Chromium. em++
# builds the module on demand (the test's setup fixture builds it), so builds that do not run the
# test never wait for emscripten; Debian's em++ needs node modules from /usr/share/nodejs.
find_program(NV_EMXX em++)
find_program(NV_NODE node)
set(NV_CANVAS_WEB_DIR ${CMAKE_BINARY_DIR}/web/canvas-test)
set(NV_WEB_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../web)
if(NV_EMXX)
  set(NV_CANVAS_WEB_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/canvas_web.cpp
    ${NV_CANVAS_TEST_DIR}/canvas_scene.cpp
    ${NV_WEB_SOURCE_DIR}/canvas-test/scene_main.cpp)
  add_custom_command(
    OUTPUT ${NV_CANVAS_WEB_DIR}/canvas_test.js ${NV_CANVAS_WEB_DIR}/canvas_test.wasm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NV_CANVAS_WEB_DIR}
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
      ${NV_EMXX} -std=c++20 -O2 -Wno-invalid-pp-token
      -I${CMAKE_CURRENT_LIST_DIR}/../src -I${NV_CANVAS_TEST_DIR}
      ${NV_CANVAS_WEB_SOURCES}
      -o ${NV_CANVAS_WEB_DIR}/canvas_test.js
      -sMODULARIZE=1 -sEXPORT_NAME=createCanvasTest -sENVIRONMENT=web
      -sEXPORTED_FUNCTIONS=_nv_draw_scene,_nv_scene_probes -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
    DEPENDS ${NV_CANVAS_WEB_SOURCES}
      ${CMAKE_CURRENT_LIST_DIR}/../src/platform/interfaces/canvas.h
      ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/canvas_web.h
      ${NV_CANVAS_TEST_DIR}/canvas_scene.h
    COMMENT "Building the web canvas test module with em++"
    VERBATIM)
  add_custom_target(nv_canvas_web DEPENDS ${NV_CANVAS_WEB_DIR}/canvas_test.js)
endif()

if(NV_TESTS)
  if(NV_NODE)
    set(NV_CANVAS_WEB_TARGETS)
    if(TARGET nv_canvas_web)
      list(APPEND NV_CANVAS_WEB_TARGETS nv_canvas_web)
    endif()
    if(TARGET nv_music_font)
      list(APPEND NV_CANVAS_WEB_TARGETS nv_music_font)
    endif()
    if(NV_CANVAS_WEB_TARGETS)
      add_test(NAME canvas_web_build
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${NV_CANVAS_WEB_TARGETS})
      set_tests_properties(canvas_web_build PROPERTIES FIXTURES_SETUP nv_canvas_web TIMEOUT 900)
    endif()
    # run.mjs exits 77 when Chromium, playwright-core or the module is missing.
    add_test(NAME canvas_web
      COMMAND ${NV_NODE} ${NV_WEB_SOURCE_DIR}/canvas-test/run.mjs --module-dir ${NV_CANVAS_WEB_DIR}
        --music-font ${NV_MUSIC_FONT_FILE} --out ${NV_CANVAS_WEB_DIR}/scene.png)
    set_tests_properties(canvas_web PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
    if(NV_CANVAS_WEB_TARGETS)
      set_tests_properties(canvas_web PROPERTIES FIXTURES_REQUIRED nv_canvas_web)
    endif()
  else()
    add_test(NAME canvas_web COMMAND sh -c "echo 'skipped: node is not installed'; exit 77")
    set_tests_properties(canvas_web PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()
