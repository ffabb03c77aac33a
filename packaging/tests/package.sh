#!/usr/bin/env bash
# `make package`: the .deb unpacked into a temporary root (no installation)
# exports an example with its own programs, and its Depends names the
# libraries the programs link.
#   package.sh <build dir> <source dir>
build=$1
source=$2
. "$(dirname "$0")/common.sh"
(cd "$build" && cpack -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/cpack/pravelin_*.deb)
echo "package: $(basename "$deb") $(du -h "$deb" | cut -f1)"
root=$scratch/root
dpkg-deb -x "$deb" "$root"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libgtk-3-0 'libwebkit2gtk-4.1-0' 'libavcodec[0-9]' libsodium23 'libarchive1[0-9]' \
  'libsoup-3.0-0' 'libssl3' gstreamer1.0-libav; do
  check "Depends names $lib" grep -Eq "(^|, )$lib" <<<"$depends"
done
check "the desktop entry runs /usr/bin/pravelin" \
  grep -qx "Exec=/usr/bin/pravelin %F" "$root/usr/share/applications/app.pravelin.Pravelin.desktop"
check "the MIME declaration is packaged" \
  test -s "$root/usr/share/mime/packages/app.pravelin.Pravelin.xml"

# The unpacked program exports an example: the shell, its acervo and the encoder, all from the package.
start_acervo "$root/usr/bin/acervo"
python3 - "$source/examples/telefone-girando.pravelin" "$scratch/demo.pravelin" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
doc["project"]["duration"] = 0.5
json.dump(doc, open(sys.argv[2], "w"))
PY
home=$scratch/home
mkdir -p "$home/.local/share" "$home/.cache" "$home/.config"
out=$scratch/demo.mov
set +e
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home PRAVELIN_API_BASE=$api_base \
  timeout 300 xvfb-run -a "$root/usr/bin/pravelin" "$scratch/demo.pravelin" \
  --export "$out" --format prores --height 144 --fps 12 >"$scratch/export.out" 2>"$scratch/export.err"
status=$?
set -e
check "the export ends with ok (status $status)" grep -qx "ok $out" "$scratch/export.out"
codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,height -of csv=p=0 "$out" 2>/dev/null || true)
check "a ProRes movie at height 144 ($codec)" test "$codec" = "prores,144"
if [ "$failures" -ne 0 ]; then tail -20 "$scratch/export.err"; fi
finish
