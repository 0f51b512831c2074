# The two commands of the README: `make demo` and `make test`.
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: demo test deps release test-build fuzz data install deb clean soak seek-memory web web-dist web-serve bench-seek bench-av

deps:
	@scripts/install-deps.sh

# Release build: every program, library and tool in build/bin.
release: deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTLE_TESTS=OFF -DKESTLE_BIN_DIR=$(CURDIR)/$(BUILD)/bin \
	  -DKESTLE_FORGED_DATA=$(CURDIR)/$(BUILD)/data
	cmake --build $(BUILD)/release -j $(JOBS)

data: release
	$(BUILD)/bin/kestle-forge $(BUILD)/data
	scripts/make-chapters.sh $(BUILD)/bin $(BUILD)/data

demo: data
	cd $(BUILD)/data && ../bin/dkestle

# How long a seek takes, from asking for a moment to its first picture: every chapter start and the last
# moment of each part, in the release build on the forged data (Google Benchmark; wall and CPU seconds).
bench-seek: data
	$(BUILD)/release/bench/bench_seek

# Picture against sound through a private sound server (PulseAudio with a null sink, under Xvfb): both
# programs at output latencies of 20-300 ms, idle and with both cores busy, across a seek, stalls and a
# pause; the table goes to build/bench-av/table.md (scripts/bench-av.sh).
bench-av: data
	scripts/bench-av.sh $(BUILD)/bin $(BUILD)/data $(BUILD)/bench-av

# The show in a web page (build/web): the core in WebAssembly beside the page, the music worklet and the
# forged data, which the release build's forge makes.
web: deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTLE_TESTS=OFF -DKESTLE_BIN_DIR=$(CURDIR)/$(BUILD)/bin \
	  -DKESTLE_FORGED_DATA=$(CURDIR)/$(BUILD)/data
	cmake --build $(BUILD)/release -j $(JOBS) --target kestle-forge kestle-record
	$(BUILD)/bin/kestle-forge $(BUILD)/data
	scripts/make-chapters.sh $(BUILD)/bin $(BUILD)/data
	JOBS=$(JOBS) platform_web/build.sh $(BUILD)/web-build $(BUILD)/web $(BUILD)/data

# The web page as a static site for any host: build/kestle2-web-VERSION.tar.gz, with HOSTING.md inside.
web-dist: web
	scripts/web-dist.sh $(BUILD)/web $(BUILD)

# Serves build/web on this machine only; the page needs a server (browsers run no worklet from file://).
WEB_PORT ?= 8000
web-serve:
	@test -f $(BUILD)/web/kestle.wasm || { echo "build/web is not built: run make web first"; exit 1; }
	@echo "The show is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends the server)"
	cd $(BUILD)/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# Installs the programs, tools, data, desktop entry, icon and manual pages under PREFIX.
PREFIX ?= /usr/local
install: data
	cmake --install $(BUILD)/release --prefix $(PREFIX)

# The Debian package: build/kestle2_VERSION_ARCH.deb, made from the release build installed under /usr.
deb: data
	scripts/make-deb.sh $(BUILD)/release $(BUILD)

# Sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer, with the fuzz harnesses),
# then the whole suite through CTest.
test-build: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTLE_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD)/test -j $(JOBS)

# CTest runs up to TEST_JOBS tests at once in the slots of test-resources.json (tests/CMakeLists.txt): one
# CPU-bound test per core, and beside them the tests that mostly wait on the real clock.
TEST_JOBS ?= 6
test: test-build
	cd $(BUILD)/test && ctest --output-on-failure -j $(TEST_JOBS) --resource-spec-file test-resources.json --timeout 600

# Runs every fuzz harness for FUZZ_SECONDS each.
FUZZ_SECONDS ?= 600
fuzz: test-build
	scripts/run-fuzzers.sh $(BUILD)/test/fuzz $(FUZZ_SECONDS)

# The show in real time, some half an hour: dkestle twice through, fskestle a minute per part, sampling
# memory and CPU into build/soak (soak.csv, soak.png, summary.txt). Not part of `make test`.
soak: data
	scripts/soak.sh $(BUILD)/bin $(BUILD)/data $(BUILD)/soak

# Each program in real time through 200 chapter keys: its resident memory before and after, into
# build/seek-memory/seek-memory.txt; fails when it grows by more than 8 MB. Some seven minutes.
seek-memory: data
	scripts/seek-memory.sh $(BUILD)/bin $(BUILD)/data $(BUILD)/seek-memory

clean:
	rm -rf $(BUILD)
