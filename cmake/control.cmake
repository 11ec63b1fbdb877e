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
  gtest_discover_tests(nv_control_tests DISCOVERY_TIMEOUT 60)
endif()

# The native host of the control, used by `nv open`.
add_library(nv_control_native STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/native_control_host.cpp)
target_include_directories(nv_control_native PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(nv_control_native PUBLIC nv_canvas_native nv_platform_native nv_engine)
target_link_libraries(nv_cli_lib PUBLIC nv_control_native)
if(NV_TESTS)
  target_link_libraries(nv_control_tests PRIVATE nv_control_native)
endif()
