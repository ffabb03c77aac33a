#!/usr/bin/env bash
# The update path on an installed copy, under a virtual display: acervo offers
# 0.1.9 (signed with a throwaway key), the notice appears, "Instalar e
# reiniciar" installs it beside 0.1.8 and the restarted program runs from the
# new version's folder; a tampered archive is refused and the old version
# keeps running, with nothing left behind.
#   update.sh <build dir> <source dir>
build=$1
source=$2
. "$(dirname "$0")/common.sh"
shots=$build/screenshots
mkdir -p "$shots"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
root=$prefix/lib/pravelin
installed=$(readlink "$root/current")

# The "new" version: this build's tree, published as 0.1.9, signed with a key made now.
minisign -G -W -p "$scratch/test.pub" -s "$scratch/test.key" >/dev/null
updates=$scratch/updates
mkdir -p "$updates"
archive=$updates/pravelin-0.1.9-linux-$(uname -m).tar.gz
tar -C "$root/$installed" -czf "$archive" bin share
minisign -S -s "$scratch/test.key" -m "$archive" -t "pravelin 0.1.9" >/dev/null
printf 'Exportação mais rápida.\nMenos memória.\n' >"$updates/pravelin-0.1.9.notes"
start_acervo "$prefix/bin/acervo" --updates "$updates"

check "the feed offers 0.1.9 to 0.1.8" \
  bash -c "curl -sf '$api_base/atualizacao/estavel/linux/$(uname -m)/0.1.8' | grep -q '\"version\":\"0.1.9\"'"
check "and nothing to 0.1.9" \
  test "$(curl -s -o /dev/null -w '%{http_code}' "$api_base/atualizacao/estavel/linux/$(uname -m)/0.1.9")" = 204

export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CACHE_HOME=$scratch/home/.cache
export XDG_CONFIG_HOME=$scratch/home/.config PRAVELIN_API_BASE=$api_base
export PRAVELIN_TEST_UPDATE_PUBKEY=$(base64 -w0 "$scratch/test.pub")
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

# One session: start the installed program, wait until its first check reached the
# feed, click the notice's button, wait until the archive was fetched and the
# outcome is in (the program of <expected exe> running), then print the path of
# the program of this prefix running at the end, and stop it.
session() {  # session <name> <expected exe>
  local name=$1 expected=$2
  local seen
  seen=$(wc -l <"$scratch/acervo.err")
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c "
    log() { tail -n +$((seen + 1)) '$scratch/acervo.err'; }
    wait_for() { for _ in \$(seq 300); do eval \"\$1\" && return 0; sleep 0.2; done; return 1; }
    '$prefix/bin/pravelin' >'$scratch/$name.out' 2>&1 &
    wait_for \"log | grep -q 'GET /atualizacao/estavel/'\" || echo 'no check reached the feed' >&2
    sleep 2  # the notice draws
    # The main window: the largest visible one (the splash has the same name).
    best=; area=0
    for w in \$(xdotool search --onlyvisible --name '^Pravelin\$'); do
      eval \$(xdotool getwindowgeometry --shell \$w)
      if [ \$((WIDTH * HEIGHT)) -gt \$area ]; then area=\$((WIDTH * HEIGHT)); best=\"\$X \$Y \$WIDTH \$HEIGHT\"; fi
    done
    set -- \$best
    ffmpeg -loglevel error -y -f x11grab -i \$DISPLAY -frames:v 1 '$shots/update-$name-notice.png'
    xdotool mousemove \$((\$1 + \$3 - 156)) \$((\$2 + \$4 - 44)) click 1
    wait_for \"log | grep -q 'GET /atualizacao/arquivos/'\" || echo 'the archive was never fetched' >&2
    ours() {
      for pid in \$(pgrep -x pravelin); do
        exe=\$(readlink /proc/\$pid/exe || true)
        case \$exe in '$prefix'/*) echo \"\$pid \$exe\" ;; esac
      done
    }
    wait_for \"ours | grep -q ' $expected\\\$'\"
    sleep 3  # the restarted window, or the refusal in the notice
    ffmpeg -loglevel error -y -f x11grab -i \$DISPLAY -frames:v 1 '$shots/update-$name-after.png'
    # Only the programs of this prefix: other Pravelins may run on this machine.
    ours | while read -r pid exe; do echo \"running=\$exe\"; kill \$pid; done
  " 2>"$scratch/$name.err" | sed -n 's/^running=//p'
}

running=$(session signed "$root/0.1.9/bin/pravelin")
check "the restarted program runs from 0.1.9 ($running)" test "$running" = "$root/0.1.9/bin/pravelin"
check "current points at 0.1.9" test "$(readlink "$root/current")" = 0.1.9
check "0.1.8 stays beside it" test -x "$root/$installed/bin/pravelin"

# Back to 0.1.8, and the archive changed after signing.
ln -sfn "$installed" "$root/current.tmp" && mv -T "$root/current.tmp" "$root/current"
rm -rf "${root:?}/0.1.9"
printf 'x' | dd of="$archive" bs=1 seek=2000 conv=notrunc status=none
running=$(session tampered "$root/$installed/bin/pravelin")
check "a tampered archive leaves 0.1.8 running ($running)" test "$running" = "$root/$installed/bin/pravelin"
check "current still points at 0.1.8" test "$(readlink "$root/current")" = "$installed"
check "no new version folder" test ! -e "$root/0.1.9"
check "no download or partial folder left" test -z "$(find "$root" -maxdepth 1 -name '.*')"
finish
