# The score renderer's command, tests and benchmark. The renderer itself is engine code (globbed
# from src/render); `nv render` draws through the native canvases.

target_link_libraries(nv_cli_lib PUBLIC nv_canvas_native)
if(TARGET nv_music_font)
  add_dependencies(nv_cli_lib nv_music_font)
endif()

if(NV_TESTS)
  file(GLOB NV_RENDER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tests/render/*.cpp)
  add_executable(nv_render_tests ${NV_RENDER_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/../tests/support/score_builder.cpp)
  target_include_directories(nv_render_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests ${CMAKE_CURRENT_LIST_DIR}/../apps/nv)
  target_link_libraries(nv_render_tests PRIVATE nv_canvas_native nv_cli_lib nv_score_builder nv_engine
    PkgConfig::NV_CAIRO GTest::gtest GTest::gtest_main)
  target_compile_definitions(nv_render_tests PRIVATE
    NV_MUSIC_FONT_FILE="${NV_MUSIC_FONT_FILE}"
    NV_RENDER_OUT_DIR="${CMAKE_BINARY_DIR}/render-pages"
    NV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NV_EXAMPLES_DIR="${CMAKE_BINARY_DIR}/examples")
  if(TARGET nv_music_font)
    add_dependencies(nv_render_tests nv_music_font)
  endif()
  gtest_discover_tests(nv_render_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endif()

if(NV_BENCH)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    file(GLOB NV_RENDER_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../bench/render/*.cpp)
    if(NV_RENDER_BENCH_SOURCES)
      add_executable(nv_render_bench ${NV_RENDER_BENCH_SOURCES})
      target_include_directories(nv_render_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
      target_link_libraries(nv_render_bench PRIVATE nv_canvas_native nv_cli_lib nv_engine
        benchmark::benchmark benchmark::benchmark_main)
      target_compile_definitions(nv_render_bench PRIVATE NV_EXAMPLES_DIR="${CMAKE_BINARY_DIR}/examples")
    endif()
  endif()
endif()
