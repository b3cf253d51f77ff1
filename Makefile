# zeraz: the two commands of the README are `make run` and `make test`.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
CTEST_FLAGS ?= --output-on-failure

.PHONY: all deps build run test test-asan bench format install-paste-script clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD_DIR)/bin/zeraz

test: build
	@scripts/test-env.sh ctest --test-dir $(BUILD_DIR) $(CTEST_FLAGS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZERAZ_SANITIZE=ON -DZERAZ_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		scripts/test-env.sh ctest --test-dir $(ASAN_BUILD_DIR) $(CTEST_FLAGS)

bench: build
	@scripts/test-env.sh scripts/run-benchmarks.sh $(BUILD_DIR)

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

install-paste-script:
	@scripts/install-paste-script.sh

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
