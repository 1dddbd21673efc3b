# Entry points. Everything else is CMake; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
NOGUI_BUILD ?= build-nogui
TSAN_BUILD ?= build-tsan
WINDOWS_BUILD ?= build-windows
WINDOWS_ENGINE_BUILD ?= build-windows-engine
JOBS       ?= $(shell nproc)
# A compiler cache, where there is one, makes a second build of the same
# sources (another checkout, the CI run) cheap; paths are taken relative to here.
LAUNCHER    = $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps build run test test-fast test-asan test-nogui test-tsan windows test-windows package-windows fuzz bench package clean

all: build

deps:
	scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: tolvane needs a graphical session; use $(BUILD)/bin/tolvane-cli on the command line (tolvane-cli --help)."; \
	  exit 1; \
	fi
	cd $(BUILD)/bin && ./tolvane

# The normal build's window tests, the build without windows with every other
# test (its core test programs are the normal build's, built without Qt
# Widgets, so each runs once) as a clone of the repository alone runs them:
# TOLVANE_SHARED_DIR names a folder that does not exist, so a test that needs
# the shared material and does not skip without it fails here; then all of
# them, the shared material beside them, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz smoke runs,
# then the tests of the engine's threads under ThreadSanitizer, then the
# program cross-built for Windows and its tests run under Wine (the engine
# alone where no Qt for Windows is at hand: test-windows says so).
test: build
	scripts/test-services start
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 --label-exclude core
	$(MAKE) test-nogui TEST_WITHOUT_SHARED=1
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-windows

test-fast: build
	scripts/test-services start
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Without windows: configured with TOLVANE_GUI=OFF, so Qt Widgets is not even
# looked for; the compiler and flags are the Release build's, so the compiler
# cache serves the shared sources. No program it builds may link Qt Widgets.
$(NOGUI_BUILD)/CMakeCache.txt:
	cmake -S . -B $(NOGUI_BUILD) -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) -DTOLVANE_GUI=OFF

test-nogui: deps $(NOGUI_BUILD)/CMakeCache.txt
	cmake --build $(NOGUI_BUILD) -j $(JOBS)
	scripts/check-no-widgets $(NOGUI_BUILD)
	scripts/test-services start
	cd $(NOGUI_BUILD) && $(if $(TEST_WITHOUT_SHARED),TOLVANE_SHARED_DIR=$(CURDIR)/$(NOGUI_BUILD)/no-shared) \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTOLVANE_SANITIZE=ON -DTOLVANE_FUZZ=ON -DTOLVANE_BUILD_BENCH=OFF

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	scripts/test-services start
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900

# ThreadSanitizer over what runs threads or meets another writer: the engine's
# page writer (inserts and deletes large enough to hand pages to its thread,
# the fault loops), the file layer's locks and the digest pipeline's workers
# (blocks hashed while the caller inserts or looks up). Only those programs
# are built.
# Real tolvane-cli processes killed or racing on one file
# (regfile_concurrency_tests) run in the other builds: under this sanitizer
# they cost minutes and exercise no thread the engine tests do not.
TSAN_TARGETS = jet_write_tests jet_file_tests digest_tests
TSAN_TESTS   = ^(Insert|Delete|Durability|PageWriter|Faults|Env|FaultEnv|FileLock|RollbackJournal|DigestPipeline)\.
$(TSAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTOLVANE_SANITIZE_THREAD=ON -DTOLVANE_BUILD_BENCH=OFF

test-tsan: deps $(TSAN_BUILD)/CMakeCache.txt
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

# The program cross-built for 64-bit Windows with MinGW-w64 against Qt 6 and
# OpenSSL for MinGW (scripts/windows-deps finds, unpacks or builds them),
# its tests run under Wine: the engine's, the core tests that start no Linux
# program, the window tests on the offscreen platform, tolvane-cli.exe end
# to end against the Linux build (tests/windows) and the cross-system files
# (tests/jet/windows), each file read back by the Linux build's programs.
# Without such a Qt (no TOLVANE_WINDOWS_PREFIX, no /opt/tolvane-mingw64, no
# ../shared/toolchains) only the engine and its tests are built and run.
# WINDOWS_CTEST_ARGS goes to ctest (e.g. -R or -E to choose tests). Under
# Wine every open, lock and sync is a call to the Wine server: the loops
# that open a file thousands of times (faults, damaged files) run on files
# in memory.
WINDOWS_CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) -DTOLVANE_BUILD_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTOLVANE_LINUX_BIN=$(CURDIR)/$(BUILD)/bin
WINDOWS_CTEST = ctest --output-on-failure -j $(JOBS) --timeout 1800 --repeat after-timeout:2 $(WINDOWS_CTEST_ARGS)

windows: deps
	prefix=$$(scripts/windows-deps) && \
	  $(WINDOWS_CONFIGURE) -B $(WINDOWS_BUILD) -DTOLVANE_WINDOWS_PREFIX=$$prefix -DTOLVANE_ENGINE_ONLY=OFF && \
	  cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: build
	@if scripts/windows-deps --check > /dev/null; then \
	  $(MAKE) windows && cd $(WINDOWS_BUILD) && $(WINDOWS_CTEST); \
	else \
	  echo "test-windows: the Windows program and its tests are SKIPPED (no Qt 6 for MinGW-w64: set TOLVANE_WINDOWS_PREFIX," \
	       "or put ../shared/toolchains/tolvane-mingw64.tar.xz beside the checkout, or run scripts/windows-deps); the engine alone runs under Wine"; \
	  $(WINDOWS_CONFIGURE) -B $(WINDOWS_ENGINE_BUILD) -DTOLVANE_ENGINE_ONLY=ON && cmake --build $(WINDOWS_ENGINE_BUILD) -j $(JOBS) && \
	  cd $(WINDOWS_ENGINE_BUILD) && $(WINDOWS_CTEST); \
	fi

# A zip and an NSIS installer of the Windows program (scripts/package-windows)
# in $(WINDOWS_BUILD)/packages, then the installer installed silently under
# Wine, the installed tolvane-cli.exe run, and uninstalled without a trace.
package-windows: windows
	scripts/package-windows $(WINDOWS_BUILD) $(WINDOWS_BUILD)/packages $$(scripts/windows-deps)
	tests/windows/install-test $(WINDOWS_BUILD)/packages/tolvane-*-windows-x64-setup.exe

# Longer fuzzing with fresh seeds, FUZZ_SECONDS per target; findings land in
# $(ASAN_BUILD)/fuzz-findings, and each one belongs in a test.
FUZZ_SECONDS ?= 600
fuzz: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake -B $(ASAN_BUILD) -DTOLVANE_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  cmake --build . --target fuzz

bench: build
	bench/run $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(NOGUI_BUILD) $(TSAN_BUILD) $(WINDOWS_BUILD) $(WINDOWS_ENGINE_BUILD)
