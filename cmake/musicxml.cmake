# MusicXML export checks: every example exports to a schema-valid MusicXML file and a sound .mxl
# archive, and two notation programs read the exports: MuseScore 3 plays them (its MIDI must match
# nv's) and Verovio draws them. A check whose tool is missing skips (exit 77) with a message.

if(NOT NV_TESTS)
  return()
endif()

find_package(Python3 COMPONENTS Interpreter)
find_program(NV_NODE node)
set(NV_PEERS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/peers)
set(NV_MUSICXML_WORK ${CMAKE_BINARY_DIR}/musicxml)

if(Python3_Interpreter_FOUND)
  foreach(name IN LISTS NV_EXAMPLE_NAMES)
    add_test(NAME musicxml_valid.${name}
      COMMAND ${Python3_EXECUTABLE} ${NV_PEERS_DIR}/validate_musicxml.py --nv $<TARGET_FILE:nv>
        --score ${NV_EXAMPLE_DIR}/${name}.nvd --schema ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/musicxml-schema
        --work ${NV_MUSICXML_WORK}/valid)
    set_tests_properties(musicxml_valid.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()

  # A folder of scores exported at once.
  add_test(NAME musicxml_folder
    COMMAND ${Python3_EXECUTABLE} ${NV_PEERS_DIR}/musicxml_folder_check.py --nv $<TARGET_FILE:nv>
      --examples ${NV_EXAMPLE_DIR})

  # The examples without ornaments, rolled chords, tremolos or measure-repeat signs, which each
  # program plays its own way, must be played note for note alike. The large example takes
  # MuseScore minutes and is left to the Verovio check.
  add_test(NAME musicxml_musescore
    COMMAND ${Python3_EXECUTABLE} ${NV_PEERS_DIR}/musescore_check.py --nv $<TARGET_FILE:nv>
      --examples ${NV_EXAMPLE_DIR} --work ${NV_MUSICXML_WORK}/musescore --skip large_benchmark
      --exact choral_repeats,korean_lead_sheet,version_1.00,version_1.04,version_1.07,version_1.09,version_1.11)
  set_tests_properties(musicxml_musescore PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()

if(NV_NODE)
  add_test(NAME musicxml_verovio
    COMMAND ${NV_NODE} ${NV_PEERS_DIR}/verovio_check.mjs --nv $<TARGET_FILE:nv> --examples ${NV_EXAMPLE_DIR}
      --work ${NV_MUSICXML_WORK}/verovio --modules ${CMAKE_CURRENT_SOURCE_DIR}/web/node_modules)
  set_tests_properties(musicxml_verovio PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800)
endif()
