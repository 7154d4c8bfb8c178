BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(sort $(basename $(notdir $(wildcard fuzz/fuzz_*.cpp))))
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Lets a fresh clone in another folder hit the same compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# pch_defines: the test programs share a precompiled header (tests/CMakeLists.txt), which ccache caches only so.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all deps configure build test run bench asan-test fuzz format clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -G Ninja -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

run: build
	@bash scripts/run.sh $(BUILD_DIR) $(RUN_ARGS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2 || exit 1; done

# intercept_tls_get_addr=0: the leak check otherwise reads a bogus dynamic TLS range of the GL driver that the GL
# tests load with dlopen, and its tracer crashes now and then ("Tracer caught signal 11").
asan-test: deps
	cmake -G Ninja -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON -DKEL_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS on a copy of its seed corpus and
# the inputs kept from past crashes (new inputs go to $(FUZZ_DIR)/corpus, crashes to $(FUZZ_DIR)/artifacts),
# with the dictionary of its input's names (fuzz/dict). The first crash stops the run with status 1. The page
# and picture targets also fail on any single allocation over 256 MB: their budgets keep them far below it.
fuzz:
	@bash scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -G Ninja -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_FUZZ=ON \
	  -DKEL_BUILD_TESTS=OFF -DKEL_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@for t in $(FUZZ_TARGETS); do \
	  case $$t in fuzz_layout) d=layout;; fuzz_table_*) d=table;; fuzz_lobby_*) d=lobby;; \
	    fuzz_html) d=html;; fuzz_gif) d=gif;; *) d=;; esac; \
	  dict=; [ -n "$$d" ] && dict=-dict=fuzz/dict/$$d.dict; \
	  limit=; case $$t in fuzz_html|fuzz_gif) limit=-malloc_limit_mb=256;; esac; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/artifacts/$$t && \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s" && \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    $$dict $$limit -artifact_prefix=$(FUZZ_DIR)/artifacts/$$t/ $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t \
	    $$( [ -d fuzz/regress/$$t ] && echo fuzz/regress/$$t ) 2>$(FUZZ_DIR)/$$t.log || \
	    { tail -n 60 $(FUZZ_DIR)/$$t.log; echo "fuzz: $$t failed, input in $(FUZZ_DIR)/artifacts/$$t"; exit 1; }; \
	  grep -E "^(Done|stat::number_of_executed_units)" $(FUZZ_DIR)/$$t.log || true; \
	done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
