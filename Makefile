# Thin wrapper: the build itself is CMake + Ninja.
.PHONY: play test bench deps build-debug build-release clean format fuzz build-fuzz web serve kill-loop assets \
	golden screenshots

deps:
	@bash scripts/deps

build-debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

# The browser tests drive build/web in headless Chromium, so the browser build comes first.
test: build-debug web
	@cd build/debug && ctest --output-on-failure -j$$(nproc)

# The long kill loop: the game killed 1,000 times while it saves (the default run does a short one).
kill-loop: build-release
	@TB_SAVE_KILLS=1000 ./build/release/tb_game_tests --gtest_filter='SaveKillLoop.*'

# Only what the game needs: the tests and benchmarks are not built for it.
play: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target tetherblade
	@bash scripts/play

# The browser's frame benchmark runs the page and its own module (tb_web_bench) beside the native frame.
bench: build-release web
	@cmake --build --preset web --target tb_web_bench
	@./build/release/tb_bench

# Fuzzing needs clang (scripts/deps fuzz installs it): FUZZ_SECONDS per target, FUZZ_FLAGS for libFuzzer.
FUZZ_SECONDS ?= 60
build-fuzz:
	@bash scripts/deps fuzz
	@cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		-DTB_FUZZ=ON -DTB_BUILD_BENCH=OFF >/dev/null
	@cmake --build build/fuzz --target tb_fuzz_data_loader tb_fuzz_scenario tb_fuzz_save

fuzz: build-fuzz
	@bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

format:
	@find src apps tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build

# The browser build: build/web/ holds the page, the game's .wasm and .js, its data package, the web
# app manifest with icons and the service worker. `make serve` serves it on 127.0.0.1.
export NODE_PATH := /usr/share/nodejs
web: deps
	@bash scripts/web-deps
	@emcmake cmake --preset web >/dev/null
	@cmake --build --preset web
	@bash scripts/web-package build/web-wasm build/web

serve: web
	@python3 scripts/serve-web build/web

# The models under data/models and the textures under data/textures are made by the scripts in
# scripts/assets (palette.py and weapon_parts.py are their shared modules), run in Blender, and
# committed, so neither the build nor CI needs Blender; this remakes them.
ASSET_SCRIPTS := $(filter-out scripts/assets/palette.py scripts/assets/weapon_parts.py,$(wildcard scripts/assets/*.py))
assets:
	@bash scripts/deps assets
	@mkdir -p build; for script in $(ASSET_SCRIPTS); do \
		blender -b --factory-startup --python-exit-code 1 --python $$script >build/assets.log 2>&1 \
			|| { cat build/assets.log >&2; rm -f build/assets.log; echo "assets: $$script failed" >&2; exit 1; }; \
		grep -E '^[a-z]+: wrote' build/assets.log || true; \
	done; rm -f build/assets.log

# The golden pictures of tests/golden (one per scene of the build list, 480 x 270, checked by
# GoldenImages in tb_engine_tests) and the README's screenshots, both drawn by the game itself.
golden: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target tetherblade
	@./build/release/tetherblade pictures tests/golden --size 480x270 --frames 60

screenshots: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target tetherblade
	@bash scripts/screenshots
