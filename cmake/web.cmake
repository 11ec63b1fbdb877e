# The viewer in the browser, built with em++ from the same engine and control sources: the web
# host, the flat boundary and the canvas compiled to nv-core.js and nv-core.wasm, exceptions on,
# and next to them the element's module, its fonts and a demo page, into build-web/stage.
# scripts/build-web then writes build-web/dist from it (scripts/web-bundle: content-hashed names,
# .gz and .br beside them), which is what a publisher copies to a web server.

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "NV_WEB needs em++: configure with emcmake")
endif()

# Scores raise exceptions when they cannot be read; the browser build keeps them, as WebAssembly
# exceptions (smaller and faster than exceptions emulated through JavaScript).
foreach(library IN LISTS NV_ENGINE_LIBRARIES)
  target_compile_options(${library} PUBLIC -fwasm-exceptions)
endforeach()

# Optimised for size: -Os makes the WebAssembly 163 KB gzipped against 208 KB at -O3, and the
# first page of the large example is drawn no slower (docs/control.md has the measurements). The
# link's own passes (binaryen's wasm-opt, run by em++ at the same level) change little either way.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")

set(NV_WEB_DIST ${CMAKE_BINARY_DIR}/stage)
set(NV_PYTHON3 /usr/bin/python3 CACHE FILEPATH "Debian's Python 3, which sees python3-fonttools and python3-brotli")
set(NV_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../scripts)
add_executable(nv_web_core
  ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/canvas_web.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/web/web_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/web/web_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/web/viewer_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/web/form_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/web/widget_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/hosts/web/print_web.cpp)
target_link_libraries(nv_web_core PRIVATE nv_engine)
target_link_options(nv_web_core PRIVATE -fwasm-exceptions -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createNvCore
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)
set_target_properties(nv_web_core PROPERTIES OUTPUT_NAME nv-core SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${NV_WEB_DIST})
# em++'s loader script keeps its long local names: esbuild shortens them (a fifth of it gzipped).
set(NV_WEB_NODE_MODULES ${CMAKE_CURRENT_LIST_DIR}/../web/node_modules)
add_custom_command(TARGET nv_web_core POST_BUILD
  COMMAND ${NV_WEB_NODE_MODULES}/.bin/esbuild ${NV_WEB_DIST}/nv-core.js --minify --format=esm --allow-overwrite
    --log-level=warning --outfile=${NV_WEB_DIST}/nv-core.js
  VERBATIM)

# The element's modules, minified by esbuild (npm, as for the worklet below: local names
# shortened, comments and spaces dropped; exported names, properties, element, attribute and
# event names stay as they are), and the demo page as it is. nv-files.js is copied as it is: the
# bundle step writes the list of hashed file names into it.
set(NV_VIEWER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../web/viewer)
set(NV_WEB_MODULES nv-viewer.js nv-sound.js nv-print.js nv-print-sheet.js nv-playbar.js nv-screen.js nv-touch.js
    nv-widgets.js)
set(NV_WEB_FILES nv-files.js index.html)
set(NV_WEB_COPIED "")
foreach(file IN LISTS NV_WEB_MODULES)
  add_custom_command(OUTPUT ${NV_WEB_DIST}/${file}
    COMMAND ${NV_WEB_NODE_MODULES}/.bin/esbuild ${NV_VIEWER_SOURCE}/${file} --minify --format=esm
      --log-level=warning --outfile=${NV_WEB_DIST}/${file}
    DEPENDS ${NV_VIEWER_SOURCE}/${file} VERBATIM)
  list(APPEND NV_WEB_COPIED ${NV_WEB_DIST}/${file})
endforeach()
foreach(file IN LISTS NV_WEB_FILES)
  add_custom_command(OUTPUT ${NV_WEB_DIST}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${NV_VIEWER_SOURCE}/${file} ${NV_WEB_DIST}/${file}
    DEPENDS ${NV_VIEWER_SOURCE}/${file} VERBATIM)
  list(APPEND NV_WEB_COPIED ${NV_WEB_DIST}/${file})
endforeach()
# The music font comes from the native build (make web builds it first), as WOFF2.
if(NV_MUSIC_FONT_FILE AND EXISTS ${NV_MUSIC_FONT_FILE})
  add_custom_command(OUTPUT ${NV_WEB_DIST}/fonts/ZuderurUzidA.woff2
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NV_WEB_DIST}/fonts
    COMMAND ${NV_PYTHON3} ${NV_SCRIPTS}/web-faces whole ${NV_MUSIC_FONT_FILE} ${NV_WEB_DIST}/fonts/ZuderurUzidA.woff2
    DEPENDS ${NV_MUSIC_FONT_FILE} ${NV_SCRIPTS}/web-faces VERBATIM)
  list(APPEND NV_WEB_COPIED ${NV_WEB_DIST}/fonts/ZuderurUzidA.woff2)
endif()
# The text faces: the free fonts that stand in for the faces scores ask for, listed in
# web/viewer/faces.json, each cut into WOFF2 slices by Unicode range (scripts/web-faces), and the
# list of them all that the element reads, fonts/faces.json.
set(NV_HANGUL_ORDER ${NV_VIEWER_SOURCE}/hangul-frequency.txt)
set(NV_FACE_LISTS ${CMAKE_BINARY_DIR}/face-slices)
include(${CMAKE_CURRENT_LIST_DIR}/faces.cmake)
nv_face_files(NV_FACE_FILES)
set(NV_FACE_SLICES "")
foreach(NV_FACE_FILE IN LISTS NV_FACE_FILES)
  get_filename_component(NV_FACE_STEM ${NV_FACE_FILE} NAME_WE)
  if(NOT EXISTS ${NV_FACE_FILE})
    message(FATAL_ERROR "The face ${NV_FACE_FILE} is missing: run scripts/bootstrap")
  endif()
  add_custom_command(OUTPUT ${NV_FACE_LISTS}/${NV_FACE_STEM}.slices.json
    COMMAND ${NV_PYTHON3} ${NV_SCRIPTS}/web-faces slice ${NV_FACE_FILE} ${NV_FACE_STEM} ${NV_HANGUL_ORDER}
      ${NV_WEB_DIST}/fonts ${NV_FACE_LISTS}
    DEPENDS ${NV_FACE_FILE} ${NV_HANGUL_ORDER} ${NV_SCRIPTS}/web-faces VERBATIM)
  list(APPEND NV_FACE_SLICES ${NV_FACE_LISTS}/${NV_FACE_STEM}.slices.json)
endforeach()
add_custom_command(OUTPUT ${NV_WEB_DIST}/fonts/faces.json
  COMMAND ${NV_PYTHON3} ${NV_SCRIPTS}/web-faces list ${NV_VIEWER_SOURCE}/faces.json ${NV_HANGUL_ORDER} ${NV_FACE_LISTS}
    ${NV_WEB_DIST}/fonts
  DEPENDS ${NV_VIEWER_SOURCE}/faces.json ${NV_FACE_SLICES} VERBATIM)
list(APPEND NV_WEB_COPIED ${NV_WEB_DIST}/fonts/faces.json)

# The synthesizer's AudioWorklet: our processor bundled with spessasynth_core (npm, installed into
# web/node_modules by scripts/bootstrap-web). Our bundle ships an uncompressed SoundFont 2, so
# the Vorbis decoder of compressed banks is left out.
set(NV_SYNTH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../web/synth)
add_custom_command(OUTPUT ${NV_WEB_DIST}/nv-synth-processor.js
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${NV_WEB_NODE_MODULES}
    ${NV_WEB_NODE_MODULES}/.bin/esbuild ${NV_SYNTH_SOURCE}/synth-processor.js --bundle --minify --format=esm
    --alias:stb-vorbis=${NV_SYNTH_SOURCE}/no-vorbis.js --log-level=warning
    --outfile=${NV_WEB_DIST}/nv-synth-processor.js
  DEPENDS ${NV_SYNTH_SOURCE}/synth-processor.js ${NV_SYNTH_SOURCE}/no-vorbis.js VERBATIM)
list(APPEND NV_WEB_COPIED ${NV_WEB_DIST}/nv-synth-processor.js)

# The General MIDI soundfont (Debian's timgm6mb-soundfont), split into the parts the page fetches
# by need: soundfont/program-NNN.sf2 for each General MIDI program and soundfont/drums.sf2 with the
# drum kits (web/synth/split-soundfont.mjs, with spessasynth_core).
set(NV_WEB_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2 CACHE FILEPATH "The soundfont served with the viewer")
if(EXISTS ${NV_WEB_SOUNDFONT})
  set(NV_SOUNDFONT_PARTS ${NV_WEB_DIST}/soundfont/drums.sf2)
  foreach(program RANGE 127)
    string(LENGTH "${program}" NV_PROGRAM_DIGITS)
    math(EXPR NV_PROGRAM_PAD "3 - ${NV_PROGRAM_DIGITS}")
    string(REPEAT "0" ${NV_PROGRAM_PAD} NV_PROGRAM_ZEROS)
    list(APPEND NV_SOUNDFONT_PARTS ${NV_WEB_DIST}/soundfont/program-${NV_PROGRAM_ZEROS}${program}.sf2)
  endforeach()
  add_custom_command(OUTPUT ${NV_SOUNDFONT_PARTS}
    COMMAND node ${NV_SYNTH_SOURCE}/split-soundfont.mjs ${NV_WEB_SOUNDFONT} ${NV_WEB_DIST}/soundfont
    DEPENDS ${NV_WEB_SOUNDFONT} ${NV_SYNTH_SOURCE}/split-soundfont.mjs VERBATIM)
  list(APPEND NV_WEB_COPIED ${NV_SOUNDFONT_PARTS})
else()
  message(WARNING "No soundfont at ${NV_WEB_SOUNDFONT}: the viewer will play silently")
endif()

add_custom_target(nv_web ALL DEPENDS nv_web_core ${NV_WEB_COPIED})
