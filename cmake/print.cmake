# Printing: the print dialog and the printer unit are engine code (src/print); here are the CUPS
# printing system under the unit, the programs that use it, and the print tests, which start a
# private CUPS scheduler with a PDF printer (tests/print/cups_test_printer).

find_package(Cups REQUIRED)

add_library(nv_print_native STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/native/printers_cups.cpp)
target_include_directories(nv_print_native PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(nv_print_native PUBLIC nv_canvas_native nv_engine Cups::Cups PRIVATE PkgConfig::NV_CAIRO)
target_link_libraries(nv_control_native PUBLIC nv_print_native)

if(NV_TESTS)
  # The print tests drive the dialog, the viewer's print button and nv print against the test
  # printer; each test skips when the private scheduler cannot start on the machine.
  set(NV_PRINT_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/print)
  set(NV_CONTROL_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/control)
  file(GLOB NV_PRINT_TEST_SOURCES CONFIGURE_DEPENDS ${NV_PRINT_TEST_DIR}/*.cpp)
  add_executable(nv_print_tests ${NV_PRINT_TEST_SOURCES}
    ${NV_CONTROL_TEST_DIR}/headless_host.cpp ${NV_CONTROL_TEST_DIR}/control_fixture.cpp)
  target_include_directories(nv_print_tests PRIVATE ${NV_PRINT_TEST_DIR} ${NV_CONTROL_TEST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../tests)
  target_link_libraries(nv_print_tests PRIVATE nv_cli_lib nv_print_native PkgConfig::NV_HTTPLIB PkgConfig::NV_CAIRO Cups::Cups
    GTest::gtest GTest::gtest_main)
  target_compile_definitions(nv_print_tests PRIVATE NV_EXAMPLES_DIR="${CMAKE_BINARY_DIR}/examples"
    NV_BINARY_DIR="$<TARGET_FILE_DIR:nv>")
  add_dependencies(nv_print_tests nv_examples nv)
  gtest_discover_tests(nv_print_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # On a machine without the scheduler the print tests skip and say why, rather than fail.
  add_test(NAME print_tests_skip_without_a_scheduler
    COMMAND nv_print_tests --gtest_filter=PrintTest.TheDialogOnAPrinter)
  set_tests_properties(print_tests_skip_without_a_scheduler PROPERTIES
    ENVIRONMENT NV_TEST_CUPSD=/nonexistent/cupsd
    PASS_REGULAR_EXPRESSION "/nonexistent/cupsd is not installed" FAIL_REGULAR_EXPRESSION "FAILED")
endif()
