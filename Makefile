# Front door. `make run` starts the tool, `make test` passes the tests; both
# install whatever the machine is missing first.
BUILD_DIR      ?= build
TEST_BUILD_DIR ?= build-test
BENCH_BUILD_DIR ?= build-bench
JOBS           ?= $(shell nproc)

.PHONY: all deps build run test bench fuzz clean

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
	scripts/with-display ctest --test-dir $(TEST_BUILD_DIR) --output-on-failure

bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTT_TESTS=OFF -DTT_BENCH=ON
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target benchmarks
	scripts/with-display scripts/run-benchmarks $(BENCH_BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(BENCH_BUILD_DIR)
