# Entry points: make, make test, make bench, make run, make network-demo, make install PREFIX=...
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build configure test bench run network-demo install clean deps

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

run: deps build
	@bash scripts/run-demo $(BUILD)

# A co-ordinator and three boards exchanging quotes over crashmail and binkd, narrated.
network-demo: deps build
	@bash scripts/network-demo $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) demo
