# Corvane: `make run` installs what the program needs, builds it and starts it; `make test` installs what the
# tests need as well, builds everything and runs every test; `make sanitize` builds the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in their own folder and runs them under both; `make deb` builds
# the program's Debian package, build/corvane_VERSION_amd64.deb.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# What `make run` builds: the program, its helpers and its resources.
PROGRAM_TARGETS := corvane Reelsmith VRKCrashReporter

.PHONY: all setup configure build test sanitize run deb clean format

all: build

setup:
	scripts/setup test

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: setup
	@grep -qs '^CORVANE_TESTS:BOOL=ON$$' $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) -G Ninja -DCORVANE_TESTS=ON
	$(MAKE) build
	scripts/run-tests $(BUILD_DIR)

# Leaks are not looked for (the toolkit keeps process-wide objects until exit); any other fault stops the
# test that hit it.
sanitize: setup
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/run-tests $(SANITIZE_DIR)

run:
	scripts/setup run
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@if [ ! -x $(BUILD_DIR)/bin/corvane ]; then echo "The corvane program is not built yet: see README.md"; exit 1; \
	elif [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		echo "Corvane is built, but this shell has no desktop session (DISPLAY is not set):"; \
		echo "start $(BUILD_DIR)/bin/corvane from a terminal of your desktop."; exit 1; \
	else $(BUILD_DIR)/bin/corvane; fi

# Only the programs are built for the package: it needs none of the tests' packages or targets.
deb:
	scripts/setup run
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAM_TARGETS)
	cd $(BUILD_DIR) && cpack

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
