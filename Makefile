# The two commands a newcomer needs: `make run` and `make test`.
# Both set the machine up first (scripts/setup.sh installs only what is missing).
.PHONY: run test setup build bench format lint clean install uninstall package update-archive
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

# Installs for the current user (PREFIX=/usr/local or /usr for everyone, as root).
PREFIX ?= $(HOME)/.local
install: build
	cmake --install build --prefix "$(PREFIX)"

uninstall:
	cmake -DMANIFEST="$(PREFIX)/lib/pravelin/installed-files.txt" -P packaging/linux/uninstall.cmake

# The Debian package, build/pravelin_<version>_<arch>.deb.
package: build
	cd build && cpack -G DEB

# The signed update archive: make update-archive UPDATES=<folder> KEY=<minisign secret key>
UPDATES ?= build/updates
update-archive: build
	packaging/update-archive.sh build "$(UPDATES)" $(KEY)

clean:
	rm -rf build build-asan ui/dist library shell/binaries/*-unknown-linux-gnu
