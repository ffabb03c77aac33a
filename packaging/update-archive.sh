#!/usr/bin/env bash
# Makes the update archive of the built version and, given a minisign secret
# key, its signature:
#   packaging/update-archive.sh <build dir> <output dir> [secret key file]
# writes <output dir>/pravelin-<version>-linux-<arch>.tar.gz (the tree of one
# installed version: bin/, share/) and, with a key, the .minisig beside it.
# minisign asks for the key's password unless the key has none.
set -euo pipefail
build=$1
out=$2
key=${3:-}
stage=$(mktemp -d "${TMPDIR:-/tmp}/pravelin-update-XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
version_dir=$(find "$stage/usr/lib/pravelin" -mindepth 1 -maxdepth 1 -type d | head -n1)
version=$(basename "$version_dir")
archive=$out/pravelin-$version-linux-$(uname -m).tar.gz
mkdir -p "$out"
tar -C "$version_dir" --owner=0 --group=0 --numeric-owner -czf "$archive" bin share
echo "$archive"
if [ -n "$key" ]; then
  minisign -S -s "$key" -m "$archive" -t "pravelin $version linux-$(uname -m)"
  echo "$archive.minisig"
fi
