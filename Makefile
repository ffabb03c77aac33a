# The two commands a newcomer needs: `make run` and `make test`.
# Both set the machine up first (scripts/setup.sh installs only what is missing).
.PHONY: run test setup build bench format lint clean
JOBS ?= $(shell nproc)
export JOBS

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh

bench: build
	@scripts/bench.sh

format: setup
	@scripts/format.sh

lint: build
	@scripts/lint.sh

clean:
	rm -rf build build-asan ui/dist library shell/binaries/*-unknown-linux-gnu
