#!/usr/bin/env bash
# End-to-end checks of the built installer and package, each in a private home or root:
#   nvsetup_checks.sh quiet   NVSETUP SCORE    nvsetup --quiet, a second run, and nv view on the
#                                              installed bundle with a file:// address
#   nvsetup_checks.sh window  NVSETUP OUTDIR   the window under Xvfb for one installation and one
#                                              that fails; writes OUTDIR/nvsetup-window.png and
#                                              nvsetup-window-failed.png for a person to look at
#   nvsetup_checks.sh package BUILD SOURCE SCORE
#                                              dpkg installs BUILD/nv_*.deb in a throwaway root (its
#                                              postinst makes the viewer bundle), the installed nv
#                                              names no folder of SOURCE and views SCORE, and the
#                                              package's removal leaves nothing
#   nvsetup_checks.sh magic   TOOL EXAMPLES    the MIME package of nvsetup_tool in a private MIME
#                                              database: gio takes the example scores, without their
#                                              names, for scores, and zero or random bytes not
# Exit status 77 (skipped) with a message when what a check needs is missing.
set -euo pipefail

mode=$1
skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

private_home() {
  home=$(mktemp -d "${TMPDIR:-/tmp}/nvsetup-home.XXXXXX")
  trap 'rm -rf "$home"' EXIT
  export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
  # Without a window, fontconfig sees only the fonts of the private home; the window needs the
  # machine's text faces to draw its texts.
  if [ "${1:-}" = isolated-fonts ]; then
    mkdir -p "$home/sysdata"
    export XDG_DATA_DIRS=$home/sysdata FONTCONFIG_FILE=$home/fonts.conf
    cat > "$home/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir prefix="xdg">fonts</dir><cachedir prefix="xdg">fontconfig</cachedir></fontconfig>
CONF
  fi
}

check_installed() {
  local data=$XDG_DATA_HOME
  [ -x "$data/Velmorasoft/lib/nv" ] || fail "no program in $data/Velmorasoft/lib"
  [ -f "$data/Velmorasoft/lib/web/nv-viewer.js" ] || fail "no viewer bundle"
  # Bundle files but the entry points carry their content hash: nv-core.HASH.wasm.
  compgen -G "$data/Velmorasoft/lib/web/nv-core.*.wasm" >/dev/null || fail "no WebAssembly in the bundle"
  [ -f "$data/Velmorasoft/FONT/ZUDERURUZIDA.TTF" ] || fail "no font file"
  [ -f "$data/applications/velmorasoft-nv.desktop" ] || fail "no desktop entry"
  grep -q "application/x-nvd" "$data/mime/globs2" || fail "the MIME database lacks the score type"
  grep -qx "application/x-nvd=velmorasoft-nv.desktop;" "$XDG_CONFIG_HOME/mimeapps.list" || fail "no default program"
  fc-list : family | grep -qx "ZuderurUzidA" || fail "fc-list does not find ZuderurUzidA"
}

case $mode in
quiet)
  nvsetup=$2
  score=$3
  [ -x "$nvsetup" ] || skip "no nvsetup (it needs the viewer bundle of make web)"
  private_home isolated-fonts
  fc-list : family | grep -qx "ZuderurUzidA" && fail "the private home already has the music face"
  start=$(date +%s%N)
  out=$("$nvsetup" --quiet --no-pause)
  end=$(date +%s%N)
  echo "$out"
  echo "install time without pauses: $(((end - start) / 1000000)) ms"
  expected=$'설치 준비 ....\n설치 1/4 단계 ....\n설치 2/4 단계 ....\n설치 3/4 단계 ....\n설치 4/4 단계 ....\n노르비아 설치완료 !'
  [ "$out" = "$expected" ] || fail "unexpected stages"
  check_installed
  font_before=$(stat -c %Y "$XDG_DATA_HOME/fonts/Velmorasoft/ZUDERURUZIDA.TTF")
  "$nvsetup" --quiet --no-pause > /dev/null
  check_installed
  [ "$(stat -c %Y "$XDG_DATA_HOME/fonts/Velmorasoft/ZUDERURUZIDA.TTF")" = "$font_before" ] || fail "the font was installed again"
  # The desktop knows a score by its name and, without the name, by its first bytes.
  if command -v gio > /dev/null; then
    cp "$score" "$home/score-without-extension"
    for file in "$score" "$home/score-without-extension"; do
      gio info -a standard::content-type "$file" | grep -q "content-type: application/x-nvd" ||
        fail "the desktop does not see $file as a score"
    done
  fi
  # A library folder that cannot be written ends the installation at stage 2 with its message.
  mkdir -p "$home/blocked/Velmorasoft"
  echo "in the way" > "$home/blocked/Velmorasoft/lib"
  status=0
  out=$(XDG_DATA_HOME=$home/blocked "$nvsetup" --quiet --no-pause 2> "$home/error.txt") || status=$?
  [ "$status" = 1 ] || fail "a failed stage ended with status $status"
  [ "$(tail -1 <<< "$out")" = "설치 2/4 단계 ...." ] || fail "the failed installation went on: $out"
  grep -q "$home/blocked/Velmorasoft/lib" "$home/error.txt" || fail "no message naming the folder"
  cat "$home/error.txt"
  # The installed program finds the installed bundle and takes the address a desktop hands over.
  cp "$score" "$home/my score.nvd"
  view=$("$XDG_DATA_HOME/Velmorasoft/lib/nv" view "file://$home/my%20score.nvd" --no-browser --seconds 1)
  echo "$view"
  grep -q "^Viewing" <<< "$view" || fail "nv view did not serve the score"
  ;;
window)
  nvsetup=$2
  out=$3
  [ -x "$nvsetup" ] || skip "no nvsetup (it needs the viewer bundle of make web)"
  command -v xvfb-run > /dev/null || skip "xvfb-run is not installed (Debian package xvfb)"
  private_home
  rm -f "$out/nvsetup-window.png"
  # Cairo draws the window, which needs no OpenGL on the virtual screen.
  GSK_RENDERER=cairo GTK_A11Y=none timeout 120 xvfb-run -a -s "-screen 0 800x600x24" "$nvsetup" --screenshot "$out/nvsetup-window.png"
  [ -s "$out/nvsetup-window.png" ] || fail "no screenshot"
  check_installed
  echo "screenshot: $out/nvsetup-window.png"
  # A font folder that cannot be written: the window ends at stage 3 with the message and "닫 기".
  mkdir -p "$home/blocked/Velmorasoft"
  echo "in the way" > "$home/blocked/Velmorasoft/FONT"
  status=0
  XDG_DATA_HOME=$home/blocked GSK_RENDERER=cairo GTK_A11Y=none timeout 120 xvfb-run -a -s "-screen 0 800x600x24" \
    "$nvsetup" --screenshot "$out/nvsetup-window-failed.png" 2> "$home/error.txt" || status=$?
  [ "$status" = 1 ] || fail "the failed installation ended with status $status"
  grep -q "$home/blocked/Velmorasoft/FONT" "$home/error.txt" || fail "no message naming the folder"
  [ -s "$out/nvsetup-window-failed.png" ] || fail "no screenshot of the failed installation"
  echo "screenshot: $out/nvsetup-window-failed.png"
  ;;
package)
  build=$2
  source=$3
  score=$4
  deb=$(ls "$build"/nv_*.deb 2> /dev/null | head -1)
  [ -n "$deb" ] || skip "no package in $build (make package builds it)"
  [ "$(id -u)" -eq 0 ] || skip "dpkg --root needs root to set the owners of the files"
  size=$(stat -c %s "$deb")
  echo "package: $deb, $((size / 1024)) KiB"
  [ "$size" -lt $((12 * 1024 * 1024)) ] || fail "the package is $((size / 1024)) KiB, over 12 MiB"
  root=$(mktemp -d "${TMPDIR:-/tmp}/nv-package-root.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The throwaway root has none of the packages nv depends on. The files of the faces and the
  # soundfont that postinst cuts stand in it as links to this machine's, and its scripts run
  # here, outside the root (DPKG_ROOT names it), with this machine's python3 and node.
  dependencies=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/nv/tools/faces.json |
    python3 -c 'import json, sys; print("\n".join(f for face in json.load(sys.stdin)["faces"] for f in face["files"].values()))')
  dependencies="$dependencies /usr/share/sounds/sf2/TimGM6mb.sf2"
  for file in $dependencies; do
    mkdir -p "$root$(dirname "$file")"
    ln -s "$file" "$root$file"
  done
  # The faces are taken from those make web cut (the same files, order and script), as cutting
  # them all again takes minutes; the soundfont is cut and the bundle made as on any machine.
  start=$(date +%s%N)
  NV_WEB_FACE_CACHE=$source/build-web/face-cache \
    dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "$deb"
  end=$(date +%s%N)
  echo "dpkg install time, postinst making the bundle with the faces cut by make web: $(((end - start) / 1000000)) ms"
  web=$root/usr/share/nv/web
  compgen -G "$web/nv-core.*.wasm" >/dev/null || fail "the package did not make the WebAssembly's file"
  for file in usr/bin/nv usr/share/nv/web/nv-viewer.js usr/share/nv/fonts.conf \
    usr/share/fonts/truetype/nv/ZuderurUzidA.ttf usr/share/applications/velmorasoft-nv.desktop \
    usr/share/mime/packages/velmorasoft-nv.xml; do
    [ -f "$root/$file" ] || fail "the package did not install /$file"
  done
  # Every file the bundle's list names is there: the faces' slices and the soundfont's parts
  # were made and named on this side.
  files=$(cat "$web"/nv-files.*.js | sed -n 's/^ "[^"]*": "\([^"]*\)",\?$/\1/p')
  [ "$(wc -l <<< "$files")" -gt 100 ] || fail "nv-files.js lists only $(wc -l <<< "$files") files"
  for file in $files; do
    [ -f "$web/$file" ] || fail "nv-files.js lists $file, which the bundle lacks"
  done
  faces=$(ls "$web"/fonts/faces.*.json | grep -v '\.gz$\|\.br$')
  for slice in $(grep -o '"[A-Za-z0-9-]*\.[a-z0-9-]*\.[0-9a-f]\{10\}\.woff2"' "$faces" | tr -d '"'); do
    [ -f "$web/fonts/$slice" ] || fail "faces.json lists $slice, which the bundle lacks"
  done
  compgen -G "$web/fonts/UnBatang.hangul-00.*.woff2" > /dev/null || fail "no slices of the faces in the bundle"
  # The package copies none of Debian's files and links to none.
  copies=$(find "$root/usr" -type f \( -name '*.ttf' -o -name '*.otf' -o -name TimGM6mb.sf2 -o -name gm.sf2 \) -not -name ZuderurUzidA.ttf |
    head -5)
  [ -z "$copies" ] || fail "the package copies Debian's files: $copies"
  [ -z "$(find "$root/usr/share/nv" -type l | head -1)" ] || fail "links in the installed bundle"
  # The installed program and its files name no folder of the tree they were built in. A build
  # under the sanitizers keeps source file names in its programs for its reports, so there only
  # the other files are checked.
  built=$(grep -rlF "$source" "$root/usr" | { if [ -n "${NV_SANITIZED_BUILD:-}" ]; then grep -v "^$root/usr/bin/"; else cat; fi; } |
    head -5 || true)
  [ -z "$built" ] || fail "installed files name the build tree $source: $built"
  grep -qx "Exec=nv view %u" "$root/usr/share/applications/velmorasoft-nv.desktop" || fail "desktop entry"
  # The installed program draws a page as the build's does: it found the installed font
  # configuration and music font (its fontconfig cache goes into the reader's cache folder).
  XDG_CACHE_HOME=$root/cache "$root/usr/bin/nv" render "$score" -o "$root/installed.png"
  "$build/nv" render "$score" -o "$root/built.png"
  cmp -s "$root/installed.png" "$root/built.png" || fail "the installed nv draws the page otherwise than the build's"
  rm -rf "$root/cache" "$root/installed.png" "$root/built.png"
  # The installed program serves its installed bundle.
  view=$("$root/usr/bin/nv" view "$score" --no-browser --seconds 1)
  echo "$view"
  grep -q "^Viewing" <<< "$view" || fail "the installed nv view did not serve the score"
  dpkg --root="$root" --force-script-chrootless --log=/dev/null --purge nv
  for file in $dependencies; do
    rm "$root$file"
  done
  left=$(find "$root" -not -type d -not -path "$root/var/*" | head -5)
  [ -z "$left" ] || fail "files left after removal: $left"
  [ ! -e "$root/usr/share/nv" ] || fail "/usr/share/nv left after removal"
  echo "installed and removed cleanly"
  ;;
magic)
  tool=$2
  examples=$3
  command -v gio > /dev/null || skip "gio is not installed (Debian package libglib2.0-bin)"
  command -v update-mime-database > /dev/null || skip "update-mime-database is not installed (shared-mime-info)"
  private_home
  mkdir -p "$XDG_DATA_HOME/mime/packages" "$home/files"
  "$tool" mime-package "$XDG_DATA_HOME/mime/packages/velmorasoft-nv.xml"
  update-mime-database "$XDG_DATA_HOME/mime"
  type_of() {
    gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'
  }
  scores=0
  for score in "$examples"/*.nvd; do
    cp "$score" "$home/files/score"
    [ "$(type_of "$home/files/score")" = application/x-nvd ] || fail "$score without its name is not a score"
    scores=$((scores + 1))
  done
  [ "$scores" -ge 5 ] || fail "only $scores example scores in $examples"
  head -c 64 /dev/zero > "$home/files/zeros"
  [ "$(type_of "$home/files/zeros")" != application/x-nvd ] || fail "64 zero bytes are taken for a score"
  for i in $(seq 1 50); do
    head -c 4096 /dev/urandom > "$home/files/random"
    [ "$(type_of "$home/files/random")" != application/x-nvd ] || fail "random bytes are taken for a score"
  done
  echo "$scores example scores are scores; 64 zero bytes and 50 random files are not"
  ;;
*)
  fail "unknown check $mode"
  ;;
esac
