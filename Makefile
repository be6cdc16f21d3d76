# The two commands of the README:
#   make run   build Release, prepare build/run/, start the demo there (headless: Xvfb + screenshots)
#   make test  build Debug with AddressSanitizer + UndefinedBehaviorSanitizer, run every test; then
#              the animation frame's cross-instruction-set tests once more, optimised
# and for imported characters:
#   make view FOLDER=dir   build Release, show dir in the viewer (headless: Xvfb + stills)
#   make fuzz [FUZZ_SECONDS=N]   a libFuzzer campaign of N seconds per reader's harness
# Everything else is CMake; this file only wires the steps together.

JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
ROOT    := $(CURDIR)
RELEASE := $(ROOT)/build/release
DEBUG   := $(ROOT)/build/debug

FUZZ_SECONDS ?= 60

.PHONY: run test view samples fuzz deps build-release build-debug clean

deps:
	@bash scripts/deps.sh

build-release: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DANIM_TESTS=OFF \
	  -DANIM_BIN_DIR=$(ROOT)/build/bin -DANIM_RUN_DIR=$(ROOT)/build/run >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

run: build-release
	@bash scripts/run_demo.sh $(ROOT)/build/bin/animdemo $(ROOT)/build/run

view: build-release
	@bash scripts/run_viewer.sh $(ROOT)/build/bin/animview "$(FOLDER)"

# Every third-party sample imported into build/samples/NAME, with its stills in NAME/screenshots.
samples: build-release
	@bash scripts/import_samples.sh $(ROOT)/build/bin

build-debug: deps
	cmake -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug -DANIM_SANITIZE=ON >/dev/null
	cmake --build $(DEBUG) -j $(JOBS)

test: build-debug
	@bash scripts/check_layers.sh
	@bash scripts/run_tests.sh $(DEBUG) $(JOBS)
	@bash scripts/run_optimised_frame_tests.sh $(ROOT)/build/optimised $(JOBS)

fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$${FUZZ_JOBS:-$(JOBS)} bash scripts/fuzz.sh

clean:
	rm -rf build
