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

# Quiet when it works; when it fails, what CMake said and the packages this machine
# lacks, with the command that installs them.
configure:
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) \
	    >$(BUILD)/configure.log 2>&1 || { \
	  grep -E -i -A2 'error|not found|could not find|no package' $(BUILD)/configure.log >&2 || cat $(BUILD)/configure.log >&2; \
	  missing=$$(bash scripts/install-deps --missing); \
	  echo "The build cannot be configured (all of CMake's output: $(BUILD)/configure.log)." >&2; \
	  if [ -n "$$missing" ]; then \
	    echo "Missing packages: $$missing" >&2; \
	    echo "Install them with: make deps   (or: sudo apt-get install $$missing)" >&2; \
	  fi; \
	  exit 1; }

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
