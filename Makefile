# NV: the two everyday commands are `make run` (build and show a score) and `make test`.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: all bootstrap build run test check web nvsetup package test-asan test-tsan-player check-format format wasm-engine fuzz ci-extra bench bench-web fontsheet clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything, writes the small score of the JSON example, prints the demo song's summary,
# draws the first page of every example score into $(BUILD)/pages/NAME-1.png, and shows the demo
# song (examples/demo_song.cpp) in the viewer in the browser, fitted to the window's width (nv view,
# served on 127.0.0.1 for an hour; its address is printed).
run: build web
	$(BUILD)/nv encode examples/demo.json -o $(BUILD)/demo.nvd
	$(BUILD)/nv info $(BUILD)/examples/demo_song.nvd
	mkdir -p $(BUILD)/pages
	for score in $(BUILD)/demo.nvd $(BUILD)/examples/*.nvd; do \
	  $(BUILD)/nv render $$score -o $(BUILD)/pages/$$(basename $$score .nvd)-1.png || exit 1; \
	done
	@echo "Drew the first pages into $(BUILD)/pages"
	@nohup $(BUILD)/nv view $(BUILD)/examples/demo_song.nvd --seconds 3600 > $(BUILD)/view.log 2>&1 & \
	  for i in 1 2 3 4 5 6 7 8 9 10; do grep -q "Viewing" $(BUILD)/view.log 2>/dev/null && break; sleep 0.5; done; \
	  cat $(BUILD)/view.log; echo "(the viewer page is served for an hour)"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The edit-test loop: the unit tests only (ctest label "unit"), without the browser, the printer
# queues, the package and the other programs that `make test` also runs.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: bootstrap
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNV_SANITIZE=ON -DNV_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The player's tests under ThreadSanitizer: start, stop and pause racing the timer thread.
test-tsan-player: bootstrap
	scripts/tsan-player-tests build-tsan

# The engine must stay portable: it compiles with Debian's emscripten.
wasm-engine: bootstrap
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-wasm -G Ninja -DNV_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build build-wasm -j $(JOBS)

# The viewer for the browser: everything a publisher copies to a web server, in build-web/dist.
web: build
	scripts/build-web build-web $(abspath $(BUILD))/font/ZuderurUzidA.ttf $(JOBS)
	@echo "The viewer bundle is in build-web/dist"

# The installer with nv, the viewer bundle and the music font inside (build/nvsetup), and the
# Debian package of nv, the bundle and the music font (build/nv_VERSION_ARCH.deb).
nvsetup: build
	cmake --build $(BUILD) -j $(JOBS) --target nvsetup

package: build
	cmake --build $(BUILD) -j $(JOBS) --target nv_install_files
	cmake --build $(BUILD) --target package

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
# The viewer's JavaScript: linted by ESLint (web/eslint.config.js) and laid out by Prettier
# (.prettierrc.json), both pinned in web/package.json.
WEB_FORMAT_FILES = $(shell git ls-files 'web/*.js' 'web/*.mjs' 'bench/web/*.js' 'bench/web/*.mjs')
WEB_BIN = web/node_modules/.bin

check-format: bootstrap
	clang-format --dry-run --Werror $(FORMAT_FILES)
	$(WEB_BIN)/eslint --config web/eslint.config.js --max-warnings 0 $(WEB_FORMAT_FILES)
	$(WEB_BIN)/prettier --check $(WEB_FORMAT_FILES)

format:
	clang-format -i $(FORMAT_FILES)
	$(WEB_BIN)/prettier --write $(WEB_FORMAT_FILES)

# Fuzzing: `make fuzz FUZZ_SECONDS=600` runs each target for that long on the written seeds.
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNV_FUZZ=ON -DNV_SANITIZE=ON -DNV_TESTS=OFF -DNV_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_load_stream fuzz_read_sections fuzz_draw_page fuzz_make_seeds nv_examples
	build-fuzz/fuzz/fuzz_make_seeds build-fuzz/corpus-files build-fuzz/corpus-sections \
	  $$(ls build-fuzz/examples/*.nvd | grep -v large_benchmark)
	build-fuzz/fuzz/fuzz_load_stream -max_total_time=$(FUZZ_SECONDS) -max_len=65536 build-fuzz/corpus-files
	build-fuzz/fuzz/fuzz_read_sections -max_total_time=$(FUZZ_SECONDS) -max_len=65536 build-fuzz/corpus-sections
	build-fuzz/fuzz/fuzz_draw_page -max_total_time=$(FUZZ_SECONDS) -max_len=65536 build-fuzz/corpus-sections

bench: build
	$(BUILD)/bench/nv_bench

# The viewer in headless Chromium, timed by the page: first page, page turn, first note, onsets;
# then the bytes and waits of a cold start on an emulated 20 Mbit/s network, beside OSMD.
bench-web: web
	node bench/web/viewer_timing.mjs --nv $(BUILD)/nv --bundle build-web/dist --scores $(BUILD)/examples
	node bench/web/bundle_network.mjs --nv $(BUILD)/nv --bundle build-web/dist --scores $(BUILD)/examples

# Every glyph of the music font on staves, for a person to look at: $(BUILD)/font/fontsheet.png.
fontsheet: build
	cmake --build $(BUILD) --target nv_fontsheet

ci-extra: check-format wasm-engine test-asan test-tsan-player

clean:
	rm -rf $(BUILD) build-asan build-wasm build-fuzz
