# The commands of the README. Each installs what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
# The sanitizer and fuzz builds share the machine with whatever else runs on it.
SANITIZER_JOBS ?= 3

.PHONY: deps configure build run test bench test-asan fuzz clean install

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/loomwright

# The program folder, with its desktop entry and icon in the user's data folder; see the
# README's "Installing and updating".
PREFIX ?= $(HOME)/.local/opt/Loomwright.app
install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

test: build
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks crash-safety autosave-crash-safety
	@for program in $(BUILD_DIR)/bench/*Benchmark; do echo "== $$program"; "$$program" || exit 1; done
	@echo "== crash-safety"; $(BUILD_DIR)/tests/crash-safety --kills 100
	@echo "== autosave-crash-safety"; $(BUILD_DIR)/tests/autosave-crash-safety --kills 100

# Every test of `make test`, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own. Any report, leaks included, fails the test that caused it, but for
# the reports from libraries outside this project listed, each with its reason, in the
# suppression files of tests/sanitizers/.
# GCC 12 reports uninitialised values inside its own headers that the instrumentation makes
# it misread (std::function, std::optional); the ordinary build keeps the warning.
SANITIZER_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized
SANITIZER_SUPPRESSIONS = $(CURDIR)/tests/sanitizers
test-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS="$(SANITIZER_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZER_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(ASAN_BUILD_DIR) -j $(SANITIZER_JOBS)
	ASAN_OPTIONS='detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions="$(SANITIZER_SUPPRESSIONS)/asan.supp"' \
	LSAN_OPTIONS='suppressions="$(SANITIZER_SUPPRESSIONS)/lsan.supp"' \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD_DIR) -j $(SANITIZER_JOBS) --output-on-failure

# The fuzz targets (clang, libFuzzer, both sanitizers) in a build folder of their own; see
# fuzz/README.md for running them. Not part of `make test`.
fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD_DIR) -j $(SANITIZER_JOBS) --target fuzz-targets

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
