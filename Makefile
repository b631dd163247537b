# Front door. `make run` starts the tool, `make test` passes the tests; both
# install whatever the machine is missing first.
BUILD_DIR      ?= build
TEST_BUILD_DIR ?= build-test
BENCH_BUILD_DIR ?= build-bench
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_TIME      ?= 60
PACKAGE_BUILD_DIR ?= build-package
PREFIX         ?= /usr/local
JOBS           ?= $(shell nproc)

.PHONY: all deps build run test bench fuzz install package pictures clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTT_TESTS=OFF -DTT_BENCH=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/tessellon

test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DTT_SANITIZE=ON -DTT_BENCH=OFF
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	@# Name the GL implementation the tests run against, up front in the log.
	@scripts/with-display $(TEST_BUILD_DIR)/bin/test_platform --gtest_filter='OffscreenGL.*' 2>/dev/null | grep -E '^GL (renderer|version):' || true
	scripts/with-display ctest --test-dir $(TEST_BUILD_DIR) --output-on-failure

# Installs under PREFIX; DESTDIR, when set, is put in front of every path
# (for staging and packaging).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A Debian package of a release build in $(PACKAGE_BUILD_DIR), installable
# with `apt install ./tessellon_1.0.0_ARCH.deb`.
package: deps
	cmake -S . -B $(PACKAGE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTT_TESTS=OFF -DTT_BENCH=OFF
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS)
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB
	@ls $(PACKAGE_BUILD_DIR)/*.deb

# The README's pictures, drawn by the tool itself (no display needed) from
# the sample texture docs/bricks.png, so that they show what it draws.
PICTURE = $(BUILD_DIR)/bin/tessellon --render
pictures: build
	mkdir -p docs/pictures
	$(PICTURE) docs/pictures/view-2d.png --size 480x270 --view 2d --scale 2 docs/bricks.png
	$(PICTURE) docs/pictures/view-wall.png --size 480x270 --view wall --tiles 4 docs/bricks.png
	$(PICTURE) docs/pictures/view-floor.png --size 480x270 --view floor --tiles 6 --filter bilinear docs/bricks.png
	$(PICTURE) docs/pictures/seam-offset.png --size 480x270 --view 2d --scale 2 --offset docs/bricks.png

bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTT_TESTS=OFF -DTT_BENCH=ON
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target benchmarks
	scripts/with-display scripts/run-benchmarks $(BENCH_BUILD_DIR)

# Builds the fuzz targets with clang (a build folder of their own) and runs
# the bitmap loader's and the picture decoders' fuzzers for FUZZ_TIME seconds each from a generated seed
# corpus. Any crash or sanitizer report fails; the input that caused it is
# kept in $(FUZZ_BUILD_DIR)/artifacts.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTT_SANITIZE=ON -DTT_FUZZ=ON -DTT_TESTS=OFF -DTT_BENCH=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers
	mkdir -p $(FUZZ_BUILD_DIR)/seeds $(FUZZ_BUILD_DIR)/corpus $(FUZZ_BUILD_DIR)/artifacts
	$(FUZZ_BUILD_DIR)/bin/fuzz_seeds $(FUZZ_BUILD_DIR)/seeds
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/with-display $(FUZZ_BUILD_DIR)/bin/fuzz_bitmap_load -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/ $(FUZZ_BUILD_DIR)/corpus $(FUZZ_BUILD_DIR)/seeds
	mkdir -p $(FUZZ_BUILD_DIR)/picture-corpus
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	$(FUZZ_BUILD_DIR)/bin/fuzz_picture_decode -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/ $(FUZZ_BUILD_DIR)/picture-corpus $(FUZZ_BUILD_DIR)/seeds

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(BENCH_BUILD_DIR) $(FUZZ_BUILD_DIR) $(PACKAGE_BUILD_DIR)
