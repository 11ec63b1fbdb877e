# Playback: the libraries of the native MIDI devices below the output port (FluidSynth for port
# -1, the ALSA sequencer for ports 0 and up), whose sources the platform library lists.

find_package(PkgConfig REQUIRED)
pkg_check_modules(NV_FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(NV_ALSA REQUIRED IMPORTED_TARGET alsa)

target_link_libraries(nv_platform_native PUBLIC PkgConfig::NV_FLUIDSYNTH PkgConfig::NV_ALSA)

# The player's tests on their own, for the ThreadSanitizer run (scripts/tsan-player-tests): they
# need only the engine, the devices and the test score builder, not every test of the project. Not part of the default
# build; the same tests also run in nv_tests.
if(NV_TESTS)
  # The tests build their scores with the tests' one score builder.
  add_executable(nv_player_tests EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/../tests/test_playback_player.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/support/score_builder.cpp)
  target_include_directories(nv_player_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
  target_link_libraries(nv_player_tests PRIVATE nv_engine nv_platform_native GTest::gtest GTest::gtest_main)
endif()
