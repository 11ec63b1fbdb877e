# The example scores: a builder library for writing scores in C++, the example programs that use
# it, and the score files they write at build time into ${CMAKE_BINARY_DIR}/examples.

file(GLOB NV_SCORE_BUILDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/apps/nvscore/*.cpp)
add_library(nv_score_builder STATIC ${NV_SCORE_BUILDER_SOURCES})
target_include_directories(nv_score_builder PUBLIC apps/nvscore src)
target_link_libraries(nv_score_builder PUBLIC nv_engine nv_platform_native JPEG::JPEG)

# Each example is a function that fills a ScoreBuilder; the tests call them as the generator does.
file(GLOB NV_EXAMPLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples/*.cpp)
list(REMOVE_ITEM NV_EXAMPLE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/examples/make_examples.cpp)
add_library(nv_example_scores STATIC ${NV_EXAMPLE_SOURCES})
target_include_directories(nv_example_scores PUBLIC examples)
target_link_libraries(nv_example_scores PUBLIC nv_score_builder)

add_executable(nv_make_examples examples/make_examples.cpp)
target_link_libraries(nv_make_examples PRIVATE nv_example_scores)

set(NV_EXAMPLE_DIR ${CMAKE_BINARY_DIR}/examples)
set(NV_EXAMPLE_NAMES
  piano_brace
  korean_lead_sheet
  choral_repeats
  drum_part
  page_decorations
  large_benchmark
  clefs_and_signs
  demo_song
  version_1.00
  version_1.04
  version_1.07
  version_1.09
  version_1.11
)
set(NV_EXAMPLE_FILES "")
foreach(name IN LISTS NV_EXAMPLE_NAMES)
  list(APPEND NV_EXAMPLE_FILES ${NV_EXAMPLE_DIR}/${name}.nvd)
endforeach()

add_custom_command(
  OUTPUT ${NV_EXAMPLE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NV_EXAMPLE_DIR}
  COMMAND nv_make_examples ${NV_EXAMPLE_DIR}
  DEPENDS nv_make_examples
  COMMENT "Writing the example scores"
  VERBATIM)
add_custom_target(nv_examples ALL DEPENDS ${NV_EXAMPLE_FILES})

if(NV_TESTS)
  foreach(name IN LISTS NV_EXAMPLE_NAMES)
    add_test(NAME example_info.${name} COMMAND nv info ${NV_EXAMPLE_DIR}/${name}.nvd)
    set_tests_properties(example_info.${name} PROPERTIES LABELS unit)
  endforeach()

  file(GLOB NV_EXAMPLE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/examples/*.cpp)
  add_executable(nv_example_tests ${NV_EXAMPLE_TEST_SOURCES})
  target_link_libraries(nv_example_tests PRIVATE nv_example_scores GTest::gtest GTest::gtest_main)
  gtest_discover_tests(nv_example_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  # The renderer's page tests draw the example scores.
  if(TARGET nv_render_tests)
    add_dependencies(nv_render_tests nv_examples)
  endif()
endif()
