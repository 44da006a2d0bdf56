# Thin wrapper: the build itself is CMake + Ninja.
.PHONY: play test bench deps build-debug build-release clean format

deps:
	@bash scripts/deps

build-debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

test: build-debug
	@cd build/debug && ctest --output-on-failure -j$$(nproc)

# Only what the game needs: the tests and benchmarks are not built for it.
play: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target tetherblade
	@bash scripts/play

bench: build-release
	@./build/release/tb_bench

format:
	@find src apps tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build
