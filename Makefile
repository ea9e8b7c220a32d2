SANITIZE ?= OFF
ifeq ($(SANITIZE),ON)
BUILD_DIR ?= build-sanitize
# Optimised a little (the sanitizer build adds -O1): the instrumented suite stays fast enough for CI.
BUILD_TYPE ?= Debug
else
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
endif
WERROR ?= OFF
JOBS ?= $(shell nproc)
RUN_BUILD_DIR ?= build-run

# Sanitizer reports fail the run; the suppressions hold only proven false positives of libraries.
export ASAN_OPTIONS ?= halt_on_error=1:detect_leaks=1:strict_init_order=1

export UBSAN_OPTIONS ?= halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/scripts/sanitizer-suppressions.txt

.PHONY: deps configure build run e2e test bench screenshots clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELYN_WERROR=$(WERROR) \
		-DVELYN_SANITIZE=$(SANITIZE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program on Linux against the stand-ins (backend, core, macOS tools), in a build folder of its own.
run: deps
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/run-stand-ins.sh

# The program in a real window on a virtual display, driven through its accessibility tree (each run in a
# network namespace and on a session bus of its own): from the splash to the home shell in both languages,
# a sign-in whose subscription the core cannot read, then through its tray menu, hiding, a second start and
# a quit request, then through the dashboard, the settings, the connections and logs pages and the shop,
# through cores killed under a running proxy, and through tab switches during a slow subscription refresh
# while a reader walks the tree, with a screenshot of every step in
# $(RUN_BUILD_DIR)/e2e-*. RUN_BUILD_DIR may name an existing build (CI: the tests' own), which it reuses.
e2e: deps
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-sign-in.sh zh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-sign-in.sh en
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-unreadable-subscription.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-runner.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-dashboard.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-keyboard.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-settings.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-logs.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-shop.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-core-crash.sh
	RUN_BUILD_DIR=$(RUN_BUILD_DIR) BUILD_TYPE=$(BUILD_TYPE) JOBS=$(JOBS) ./scripts/e2e-refresh-tabs.sh
# Every test through ctest (a process each), then every test binary whole (one process each).
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	./scripts/run-test-binaries.sh $(BUILD_DIR) $(JOBS)

# Every benchmark executable (not the build's *_autogen folders); fails when one fails or none is built.
bench: build
	@ran=0; failed=""; \
	for b in $(BUILD_DIR)/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  ran=$$((ran + 1)); echo "== $$b"; \
	  "$$b" || { code=$$?; echo "== $$b failed with status $$code"; failed="$$failed $$b"; }; \
	done; \
	if [ "$$ran" -eq 0 ]; then echo "No benchmark built in $(BUILD_DIR)/bench." >&2; exit 1; fi; \
	if [ -n "$$failed" ]; then echo "Failed benchmarks:$$failed" >&2; exit 1; fi

# Every scene of the screenshot tool, in both themes, both layouts and (with text) both languages, as PNG
# files in $(BUILD_DIR)/screenshots.
screenshots: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velyn-screenshots
	$(BUILD_DIR)/tools/screenshots/velyn-screenshots --out $(BUILD_DIR)/screenshots

clean:
	rm -rf $(BUILD_DIR) $(RUN_BUILD_DIR)
