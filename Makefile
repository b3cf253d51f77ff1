# zeraz: the two commands of the README are `make run` and `make test`.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)
# Warnings are errors for developers and CI; packagers build with the release preset.
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERAZ_WERROR=ON
CTEST_FLAGS ?= --output-on-failure
# Where `make install` puts zeraz: the user's own ~/.local, or PREFIX=/usr for everyone.
PREFIX ?= $(HOME)/.local
# The programs a user runs; `make run` builds only these, `make install` and `make deb` also
# their data files. Neither builds tests or benchmarks, so neither needs their packages.
APP_TARGETS = zeraz zeraz-launcher
APP_FLAGS = -DZERAZ_BUILD_TESTS=OFF -DZERAZ_BUILD_BENCH=OFF

.PHONY: all deps build run test test-asan bench format install uninstall deb install-paste-script clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) -DZERAZ_BUILD_TESTS=ON -DZERAZ_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the application: no tests, no benchmarks, no test tools.
run:
	@scripts/install-deps.sh run
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) $(APP_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(APP_TARGETS)
	@scripts/run.sh $(BUILD_DIR)/bin/zeraz

install:
	@scripts/install-deps.sh run
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) $(APP_FLAGS) -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(APP_TARGETS) zeraz_data
	@cmake --install $(BUILD_DIR)
	@cp $(BUILD_DIR)/install_manifest.txt $(BUILD_DIR)/zeraz-install-manifest.txt

uninstall:
	@cmake --build $(BUILD_DIR) --target uninstall

deb:
	@scripts/install-deps.sh package
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) $(APP_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(APP_TARGETS) zeraz_data
	@cd $(BUILD_DIR) && cpack -G DEB

test: build
	@scripts/test-env.sh ctest --test-dir $(BUILD_DIR) $(CTEST_FLAGS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZERAZ_SANITIZE=ON -DZERAZ_WERROR=ON -DZERAZ_BUILD_BENCH=OFF >/dev/null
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
