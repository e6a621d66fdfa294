# Entry points: `make test` (build and run every suite), `make demo`,
# `make test-asan`, `make test-tsan`, `make test-fuzz`, `make bench`.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
BUILD ?= build

.PHONY: deps configure build test test-asan test-tsan test-fuzz bench clean

deps:
	@./tools/install-deps debian-packages.txt

define configure_and_build
	cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(2) $(3)
	cmake --build $(1) -j $(JOBS)
endef

build: deps
	$(call configure_and_build,$(BUILD),RelWithDebInfo,)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	$(call configure_and_build,build-asan,Debug,-DKX_SANITIZE=address)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900

test-tsan: deps
	$(call configure_and_build,build-tsan,Debug,-DKX_SANITIZE=thread)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900 -L concurrent

# Every fuzz target runs for FUZZ_SECONDS on a working copy of its seeds; a
# finding stops the run with the crashing input in build-fuzz.
FUZZ_SECONDS ?= 60
test-fuzz: deps
	cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && for t in bizpacket_reader tagged_list; do \
		rm -rf corpus_$$t && mkdir corpus_$$t && cp ../fuzz/corpus/$$t/* corpus_$$t/ && \
		./fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 corpus_$$t || exit 1; \
	done

bench: deps
	$(call configure_and_build,build-bench,Release,)
	cd build-bench && for b in bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# The demo trading host runs the task end to end on a fresh database; extra
# options in DEMO_ARGS (see `vobhost --help`).
.PHONY: demo
demo: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target vobhost
	cd $(BUILD)/bin && ./vobhost $(DEMO_ARGS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
