# Quick start: `make demo` runs the example study, `make check` runs the test suite.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
REL := build/release
SAN := build/asan
# LC_ALL=C: no test depends on the machine's locale (the locale test sets its own).
CTEST := LC_ALL=C ctest --output-on-failure -j $(JOBS) --timeout 600

.PHONY: deps release asan check test demo clean

deps:
	@./tools/install-deps.sh

release: deps
	@cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(REL) -j $(JOBS)

asan: deps
	@cmake -S . -B $(SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_WITH_GUI=OFF >/dev/null
	@cmake --build $(SAN) -j $(JOBS)

# Every test in the release build, then again under AddressSanitizer + UBSan.
check: release asan
	cd $(REL) && $(CTEST)
	cd $(SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST)

test: release
	cd $(REL) && $(CTEST)

demo: release
	@./tools/demo.sh $(REL)

clean:
	rm -rf build
