# make run    install what is missing, build, start the program
# make test   install what is missing, build, run every test layer
# make bench  build and print the benchmark figures
# make windows  cross-build build/windows/Melvora.exe (also part of make test)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build windows run test test-tools test-server test-web test-e2e bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

windows: deps
	@scripts/build-windows

run: build
	$(BUILD)/melvora

test: build windows
	@$(MAKE) --no-print-directory test-tools test-server test-web test-e2e

# The repository's own rules: includes point down the layers.
test-tools:
	tests/tools/check-includes.sh

test-server:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-web:
	tests/web/run-tz.sh

# The port is fixed, so the end-to-end files run one at a time, and never
# beside another run on this machine.
test-e2e:
	flock -o /tmp/melvora-e2e.lock node --test --test-concurrency=1 tests/e2e/

bench: build
	@scripts/install-deps --bench
	@bench/run

clean:
	rm -rf $(BUILD)
