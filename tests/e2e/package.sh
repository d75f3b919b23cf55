#!/usr/bin/env bash
# Catches a Debian package that does not stand on its own: builds it with CPack, unpacks it with
# dpkg-deb -x into a temporary root, checks its desktop entry, icon, MIME type and computed
# dependencies, runs its shuxia-cli --help, then starts its window on a display of its own as a
# user for whom the program folder is read-only, with a temporary HOME and a list file on the
# command line: the store must appear in ~/.local/share/shuxia and the list in the encoding window.
# Usage: package.sh SOURCE_DIR PACKAGE_BUILD_DIR BUILD_TYPE CXX_FLAGS SANITIZE(ON|OFF)
set -euo pipefail
src=$1 work=$2 build_type=$3 cxx_flags=$4 sanitize=$5
fail() { echo "FAIL: $*"; exit 1; }

# The package's own build: same compiler flags as the calling build (so the compiler cache
# serves it), installed under /usr with the program folder lib/shuxia.
cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "-DCMAKE_CXX_FLAGS=$cxx_flags" \
  -DSHUXIA_SANITIZE="$sanitize" -DSHUXIA_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr -DSHUXIA_PROGRAM_DIR=lib/shuxia >/dev/null
cmake --build "$work" --target shuxia shuxia-cli >/dev/null
rm -f "$work"/shuxia_*.deb
(cd "$work" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/shuxia_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6widgets6 libvlc5 libsqlite3-0 qt6-qpa-plugins vlc-plugin-base fonts-noto-cjk; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p"
done

tmp=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"
root=$tmp/root
dpkg-deb -x "$deb" "$root"

prog=$root/usr/lib/shuxia
[[ -x $prog/shuxia && -x $prog/shuxia-cli ]] || fail "no executables in /usr/lib/shuxia"
[[ $(readlink "$root/usr/bin/shuxia") == ../lib/shuxia/shuxia ]] || fail "usr/bin/shuxia is no link to the program"
[[ $(readlink "$root/usr/bin/shuxia-cli") == ../lib/shuxia/shuxia-cli ]] || fail "usr/bin/shuxia-cli is no link"
entry=$root/usr/share/applications/shuxia.desktop
[[ -f $entry ]] || fail "no desktop entry"
grep -qx 'Exec=/usr/lib/shuxia/shuxia %F' "$entry" || fail "desktop entry starts something else"
grep -qx 'Name\[zh_CN\]=小枢匣' "$entry" || fail "desktop entry has no Chinese name"
grep -qx 'Categories=AudioVideo;Video;TV;' "$entry" || fail "desktop entry not in AudioVideo"
grep -qx 'MimeType=application/x-shuxia-lsx;' "$entry" || fail "desktop entry does not open exchange files"
grep -q 'pattern="\*.lsx"' "$root/usr/share/mime/packages/shuxia.xml" || fail "no MIME type for .LSX"
for icon in scalable/apps/shuxia.svg 48x48/apps/shuxia.png 128x128/apps/shuxia.png 256x256/apps/shuxia.png; do
  [[ -s $root/usr/share/icons/hicolor/$icon ]] || fail "no icon $icon"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# From here on the unpacked program runs as an installed one would: its folder is read-only.
chmod -R a-w "$prog"
home=$tmp/home
mkdir -p "$home"
printf '台1,http://127.0.0.1:9/a\r\n台2,http://127.0.0.1:9/b\r\n' >"$home/list.txt"
as_user=()
if [[ $(id -u) == 0 ]]; then
  # Permission bits do not bind root: run as nobody, as an ordinary user would.
  chown -R 65534:65534 "$home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run() {
  env -u SHUXIA_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR -u XAUTHORITY -u QT_QPA_PLATFORM \
    HOME="$home" "${as_user[@]}" "$@"
}

help=$(run timeout 60 "$root/usr/bin/shuxia-cli" --help) || fail "shuxia-cli --help failed"
[[ $help == *"用法: shuxia-cli"* ]] || fail "shuxia-cli --help said: $help"
[[ $help == *"~/.local/share/shuxia"* ]] || fail "shuxia-cli --help does not name the fallback folder"

# A display of its own that any local user may draw on.
Xvfb -displayfd 3 -ac -noreset -nolisten tcp -screen 0 1280x800x24 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
[[ -s $tmp/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"

run "$root/usr/bin/shuxia" "$home/list.txt" >"$tmp/out.log" 2>&1 &
app_pid=$!
windows() { xwininfo -root -tree 2>/dev/null; }
for _ in $(seq 1 150); do
  if windows | grep -q '直播节目源管理与检测 V1.4' && windows | grep -q '编码窗口'; then up=1; break; fi
  sleep 0.2
done
[[ ${up:-0} == 1 ]] || { cat "$tmp/out.log"; windows | grep -E '"' | head; fail "main window with the encoding window did not come up"; }
kill -0 "$app_pid" || fail "program ended"
store=$home/.local/share/shuxia/节目源.mdb
for _ in $(seq 1 50); do [[ -f $store ]] && break; sleep 0.1; done
[[ -f $store ]] || fail "no store in ~/.local/share/shuxia"
table=$(sqlite3 -cmd ".timeout 10000" -readonly "$store" "SELECT name FROM sqlite_master WHERE name='电视直播源'")
[[ $table == 电视直播源 ]] || fail "the fallback store has no table 电视直播源"
[[ ! -e $prog/节目源.mdb ]] || fail "the program wrote into its own folder"
if [[ -n "${SHUXIA_PACKAGE_SHOT:-}" ]]; then import -window root "$SHUXIA_PACKAGE_SHOT"; fi
echo "package: cli and window run from the unpacked root; store in ~/.local/share/shuxia; list file opened"
