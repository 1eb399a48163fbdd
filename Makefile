# make run    install what is missing, build, start the program
# make test   install what is missing, build, run every test layer
# make bench  build and print the benchmark figures
# make windows  cross-build build/windows/Melvora.exe (also part of make test)
# make installer  the Windows installer, build/windows/Melvora-Setup-<version>.exe
# make deb    the Debian package, build/melvora_<version>_<arch>.deb
# make site   build and start the maker's site on an SQLite file in build/site
#             with the sample content folder (SITE_PORT, default 8080)
# make format rewrite the C++ and JavaScript files with their formatters
# make asan   the program and unit tests with address and undefined-behaviour
#             checks, run through the unit and end-to-end tests (also part
#             of make test)
# make fuzz   the libFuzzer targets of tests/fuzz, ten minutes each side by
#             side; QUICK=1 (or FUZZ_SECONDS=60) for a minute each
BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= $(if $(QUICK),60,600)
SITE_PORT ?= 8080

.PHONY: all deps build windows installer deb run site format test test-tools test-server test-web test-site test-e2e asan fuzz bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

windows: deps
	@scripts/build-windows

installer: windows
	@scripts/build-installer

deb: build
	@scripts/build-deb $(BUILD)

run: build
	$(BUILD)/melvora

site: build
	@mkdir -p $(BUILD)/site
	$(BUILD)/makersite --listen 127.0.0.1:$(SITE_PORT) --db sqlite:$(BUILD)/site/boards.db \
	  --content makersite/content

test: build windows installer deb
	@$(MAKE) --no-print-directory test-tools test-server test-web test-site test-e2e asan

# The repository's own rules: includes point down the layers, and every C++
# and JavaScript file is laid out by its formatter.
test-tools:
	tests/tools/check-includes.sh
	scripts/format --check

format: deps
	scripts/format

test-server:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-web:
	tests/web/run-tz.sh

# The maker's site, its real binary on loopback: each file starts its own
# site on a port the system chooses (and PostgreSQL on a socket in a
# temporary folder), so these never wait for the program's fixed port. The
# phone editor's file drives the page in chromium at phone sizes.
test-site:
	node --test tests/makersite/

# The port is fixed, so the end-to-end files run one at a time, and never
# beside another run on this machine.
test-e2e:
	flock -o /tmp/melvora-e2e.lock node --test --test-concurrency=1 tests/e2e/

# The first sanitizer report ends the process. The end-to-end tests start the
# program with an environment of their own and never see how it ends, so
# there it runs through a wrapper that sets the checks and sends every report
# to a file under reports/; any such file fails the run. Every end-to-end
# file runs but those of the Windows build and its installer under wine and
# of the Debian package, which run builds of their own (and so do the maker's
# site's tests, through a wrapper of its own); the
# tests on a fake clock are skipped (MELVORA_NO_PRELOAD), since the checked
# program hangs at start with libfaketime preloaded.
ASAN_DIR = $(abspath $(ASAN_BUILD))
ASAN_CHECKS = halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
UBSAN_CHECKS = halt_on_error=1:abort_on_error=1:print_stacktrace=1
ASAN_E2E = $(filter-out tests/e2e/windows.test.js tests/e2e/installer.test.js tests/e2e/deb.test.js,\
  $(wildcard tests/e2e/*.test.js))

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELVORA_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=$(ASAN_CHECKS) UBSAN_OPTIONS=$(UBSAN_CHECKS) ctest --output-on-failure -j $(JOBS)
	@rm -rf $(ASAN_DIR)/reports && mkdir -p $(ASAN_DIR)/reports
	@printf '#!/bin/sh\nexport ASAN_OPTIONS=%s UBSAN_OPTIONS=%s\nexec %s "$$@"\n' \
	  '$(ASAN_CHECKS):log_path=$(ASAN_DIR)/reports/asan' \
	  '$(UBSAN_CHECKS):log_path=$(ASAN_DIR)/reports/ubsan' \
	  '$(ASAN_DIR)/melvora' >$(ASAN_DIR)/melvora-checked
	@printf '#!/bin/sh\nexport ASAN_OPTIONS=%s UBSAN_OPTIONS=%s\nexec %s "$$@"\n' \
	  '$(ASAN_CHECKS):log_path=$(ASAN_DIR)/reports/asan' \
	  '$(UBSAN_CHECKS):log_path=$(ASAN_DIR)/reports/ubsan' \
	  '$(ASAN_DIR)/makersite' >$(ASAN_DIR)/makersite-checked
	@sed 's|/melvora "$$@"|/melvora-sitetest "$$@"|' $(ASAN_DIR)/melvora-checked >$(ASAN_DIR)/melvora-sitetest-checked
	@chmod +x $(ASAN_DIR)/melvora-checked $(ASAN_DIR)/makersite-checked $(ASAN_DIR)/melvora-sitetest-checked
	@MAKERSITE_BIN=$(ASAN_DIR)/makersite-checked MAKERSITE_NO_PRELOAD=1 node --test tests/makersite/; status=$$?; \
	  MELVORA_BIN=$(ASAN_DIR)/melvora-checked MELVORA_SITE_BIN=$(ASAN_DIR)/melvora-sitetest-checked \
	  MAKERSITE_BIN=$(ASAN_DIR)/makersite-checked MELVORA_NO_PRELOAD=1 flock -o /tmp/melvora-e2e.lock \
	  node --test --test-concurrency=1 $(ASAN_E2E) || status=1; \
	  if [ -n "$$(ls $(ASAN_DIR)/reports)" ]; then \
	    cat $(ASAN_DIR)/reports/*; echo "asan: the sanitizers reported the faults above" >&2; exit 1; \
	  fi; exit $$status

# With Debian's clang 15 and libFuzzer, in a build folder of their own; the
# normal build never needs clang.
fuzz:
	@scripts/install-deps --fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-15 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMELVORA_TESTS=OFF -DMELVORA_FUZZ=ON -DMELVORA_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@scripts/install-deps --bench
	@bench/run

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
