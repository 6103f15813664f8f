# Entry points: make, make test, make bench, make fuzz, make run, make network-demo, make install PREFIX=...,
# make deb
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# make fuzz: the clang build of the fuzz targets, and how long each one runs
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 120

.PHONY: all build configure test bench fuzz run network-demo install deb clean deps

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@bash scripts/install-deps

test: deps build
	@bash scripts/clean-faketime
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps build
	@bash scripts/run-bench $(BUILD)

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DMURALIX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

run: deps build
	@bash scripts/run-demo $(BUILD)

# A co-ordinator and three boards exchanging quotes over crashmail and binkd, narrated.
network-demo: deps build
	@bash scripts/network-demo $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of what make install puts in place, into $(BUILD)/deb/.
deb: deps build
	@cd $(BUILD) && cpack -G DEB -B deb

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) demo
