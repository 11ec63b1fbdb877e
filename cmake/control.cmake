# The viewer control: nv serve and the tests use cpp-httplib; the tests run the control on a headless host against a local HTTP server that serves
# the example scores. The control itself is engine code (globbed from src/control).

set(NV_HOME_ADDRESS "https://velmorasoft.example/" CACHE STRING "The maker's web site, opened by the viewer's home link")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/../src/control/nv_active_form.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS NV_HOME_ADDRESS="${NV_HOME_ADDRESS}")

find_package(PkgConfig REQUIRED)
pkg_check_modules(NV_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(nv_cli_lib PUBLIC PkgConfig::NV_HTTPLIB)

if(NV_TESTS)
  file(GLOB NV_CONTROL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tests/control/*.cpp)
  add_executable(nv_control_tests ${NV_CONTROL_TEST_SOURCES})
  target_include_directories(nv_control_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/control ${CMAKE_CURRENT_LIST_DIR}/../tests)
  target_link_libraries(nv_control_tests PRIVATE nv_canvas_native nv_platform_native nv_engine
    PkgConfig::NV_HTTPLIB GTest::gtest GTest::gtest_main)
  target_compile_definitions(nv_control_tests PRIVATE NV_EXAMPLES_DIR="${CMAKE_BINARY_DIR}/examples")
  add_dependencies(nv_control_tests nv_examples)
  gtest_discover_tests(nv_control_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endif()

# The native host of the control, used by `nv open`.
add_library(nv_control_native STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/native/native_control_host.cpp)
target_include_directories(nv_control_native PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(nv_control_native PUBLIC nv_canvas_native nv_platform_native nv_engine)
target_link_libraries(nv_cli_lib PUBLIC nv_control_native)
if(NV_TESTS)
  target_link_libraries(nv_control_tests PRIVATE nv_control_native)
endif()

# The <nv-viewer> element in headless Chromium, served by nv serve. The bundle is built on demand
# with em++ into build-web (the folder of make web) by a setup test, so builds that do not run
# the test never wait for emscripten. run.mjs exits 77 when Chromium, playwright-core or the
# bundle is missing.
if(NV_TESTS)
  find_program(NV_EMCMAKE emcmake)
  find_program(NV_NODE_FOR_VIEWER node)
  set(NV_WEB_BUNDLE_DIR ${CMAKE_SOURCE_DIR}/build-web)
  if(NV_EMCMAKE AND NV_NODE_FOR_VIEWER)
    add_test(NAME viewer_web_build
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web ${NV_WEB_BUNDLE_DIR} ${NV_MUSIC_FONT_FILE} 2)
    set_tests_properties(viewer_web_build PROPERTIES FIXTURES_SETUP nv_viewer_web TIMEOUT 1800)
    add_test(NAME viewer_web
      COMMAND ${NV_NODE_FOR_VIEWER} ${CMAKE_SOURCE_DIR}/web/viewer-test/run.mjs --nv $<TARGET_FILE:nv>
        --bundle ${NV_WEB_BUNDLE_DIR}/dist --scores ${CMAKE_BINARY_DIR}/examples --out ${CMAKE_BINARY_DIR}/viewer-test)
    # The browser cases take some minutes on a quiet machine; a busy one may take twice as long.
    set_tests_properties(viewer_web PROPERTIES FIXTURES_REQUIRED nv_viewer_web SKIP_RETURN_CODE 77 TIMEOUT 1500)
  else()
    add_test(NAME viewer_web COMMAND sh -c "echo 'skipped: emscripten or node is not installed'; exit 77")
    set_tests_properties(viewer_web PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()
