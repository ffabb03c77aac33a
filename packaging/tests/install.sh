#!/usr/bin/env bash
# `make install` into a temporary prefix: the files a desktop needs, the
# installed copy working without the build folder, and a .pravelin opened
# through xdg-open landing in the installed program.
#   install.sh <build dir> <source dir>
build=$1
source=$2
. "$(dirname "$0")/common.sh"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
app=app.pravelin.Pravelin

check "the programs are links to the current version" \
  test "$(readlink "$prefix/bin/pravelin")" = ../lib/pravelin/current/bin/pravelin
check "current names the built version" test -x "$prefix/lib/pravelin/current/bin/pravelin"
check "helpers beside the program" \
  test -x "$prefix/lib/pravelin/current/share/pravelin/clipforge-$(uname -m)-unknown-linux-gnu"
check "the desktop entry is valid" desktop-file-validate "$prefix/share/applications/$app.desktop"
check "the desktop entry runs the installed program" \
  grep -qx "Exec=$prefix/bin/pravelin %F" "$prefix/share/applications/$app.desktop"
check "the desktop entry declares the project type" \
  grep -qx "MimeType=application/x-pravelin;" "$prefix/share/applications/$app.desktop"
check "the MIME database knows both extensions, case-sensitive" \
  bash -c "grep -q '^90:application/x-pravelin:\*\.pravelin:cs$' '$prefix/share/mime/globs2' &&
           grep -q '^90:application/x-pravelin:\*\.vesk3d:cs$' '$prefix/share/mime/globs2'"
check "the desktop database maps the type" \
  grep -q "application/x-pravelin=$app.desktop" "$prefix/share/applications/mimeinfo.cache"
for size in 16 32 48 256; do
  check "icon ${size}x$size" test -s "$prefix/share/icons/hicolor/${size}x$size/apps/$app.png"
done
check "scalable icon" test -s "$prefix/share/icons/hicolor/scalable/apps/$app.svg"
check "the icon cache was refreshed" test -s "$prefix/share/icons/hicolor/icon-theme.cache"

# The installed acervo serves the installed library.
start_acervo "$prefix/bin/acervo"
check "the installed acervo serves its own library" \
  grep -q "servindo \"$prefix/lib/pravelin/$(readlink "$prefix/lib/pravelin/current")/share/pravelin/library" "$scratch/acervo.err"

# xdg-open of a project in a fresh desktop session starts the installed program with it.
export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CURRENT_DESKTOP=GNOME HOME=$scratch/home
export PRAVELIN_API_BASE=$api_base
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$HOME"
cp "$source/examples/telefone-girando.pravelin" "$scratch/demo.pravelin"
check "the type of a project" \
  test "$(gio info -a standard::content-type "$scratch/demo.pravelin" | awk '/content-type/ {print $2}')" = application/x-pravelin
check "the default program for the type" \
  test "$(xdg-mime query default application/x-pravelin)" = "$app.desktop"
xvfb-run -a dbus-run-session -- bash -c "
  xdg-open '$scratch/demo.pravelin'
  for _ in \$(seq 150); do
    for pid in \$(pgrep -x pravelin); do
      exe=\$(readlink /proc/\$pid/exe || true)
      case \$exe in
        '$prefix'/lib/pravelin/*) if tr '\0' ' ' </proc/\$pid/cmdline | grep -q '$scratch/demo.pravelin'; then
            echo \$exe >'$scratch/opened'; kill \$pid; exit 0; fi ;;
      esac
    done
    sleep 0.2
  done
  exit 1" >"$scratch/open.log" 2>&1 || true
check "xdg-open starts the installed copy with the project" test -s "$scratch/opened"

# Uninstalling removes every installed file, and a version an update added.
mkdir -p "$prefix/lib/pravelin/9.9.9/bin"
cmake -DMANIFEST="$prefix/lib/pravelin/installed-files.txt" -P "$source/packaging/linux/uninstall.cmake" >/dev/null
check "nothing of Pravelin is left" \
  test -z "$(find "$prefix" \( -name '*pravelin*' -o -name '*Pravelin*' -o -name acervo \) -print)"
check "the MIME database forgot the type" bash -c "! grep -q pravelin '$prefix/share/mime/globs2'"

finish
