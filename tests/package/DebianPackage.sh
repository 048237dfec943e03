#!/usr/bin/env bash
# The Debian package that `make deb` makes, built from the programs already in the build folder into a folder of
# its own: its files, its Depends line, and the program unpacked from it into an empty root, which must find its
# helpers and resources there (and nothing of the build folder) to say its version, import two pictures and save
# them as a movie. It runs the program on an X server (Xvfb) and a session bus (dbus-run-session) of its own, so that
# its windows cover no other test's and its movie can only be made by the renderer it starts.
# Usage: DebianPackage.sh BUILD_DIR SOURCE_DIR VERSION CPACK
set -uo pipefail
build=${1:?usage: DebianPackage.sh BUILD_DIR SOURCE_DIR VERSION CPACK}
src=${2:?}
version=${3:?}
cpack=${4:?}

if [ -z "${CORVANE_PACKAGE_TEST_BUS:-}" ]; then
    CORVANE_PACKAGE_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$work"' EXIT

# 1. The package, made as `make deb` makes it, into the work folder instead of the build folder.
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
deb=$work/out/corvane_${version}_amd64.deb
if [ ! -f "$deb" ]; then
    cat "$work/cpack.log"
    echo "FAIL: no corvane_${version}_amd64.deb: $(ls "$work/out")"
    exit 1
fi

# 2. Its files: everything under /usr and owned by root; the three programs and nothing else that runs; the
#    resources, the desktop entry, the icons, the manual page and the licence where Debian's tools look for them.
listing=$(dpkg-deb -c "$deb")
paths=$(awk '{ print $NF }' <<<"$listing" | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$')
outside=$(grep -vE '^/usr(/|$)' <<<"$paths")
[ -z "$outside" ] || fail "files outside /usr: $outside"
not_root=$(awk '$2 != "root/root"' <<<"$listing")
[ -z "$not_root" ] || fail "files not owned by root: $not_root"
runnable=$(awk '$1 ~ /^-..x/ { print $NF }' <<<"$listing" | sed 's|^\./|/|' | sort | tr '\n' ' ')
[ "$runnable" = "/usr/bin/corvane /usr/libexec/corvane/Reelsmith /usr/libexec/corvane/VRKCrashReporter " ] ||
    fail "the programs in the package are: $runnable"
for wanted in /usr/share/corvane/UserDefaults.plist /usr/share/corvane/Help/desktop.html \
    /usr/share/corvane/Handholding /usr/share/corvane/Classifiers/LICENCE.txt /usr/share/corvane/icon.png \
    /usr/share/applications/corvane.desktop /usr/share/icons/hicolor/16x16/apps/corvane.png \
    /usr/share/icons/hicolor/512x512/apps/corvane.png /usr/share/man/man1/corvane.1.gz \
    /usr/share/doc/corvane/copyright /usr/share/corvane/Recognition/FaceDescriptor.onnx \
    /usr/share/corvane/Recognition/FaceDescriptor.sha256 /usr/share/corvane/Recognition/LICENCE.txt; do
    grep -qxF "$wanted" <<<"$paths" || fail "not in the package: $wanted"
done
[ "$(grep -c '^/usr/share/corvane/Help/.*\.html$' <<<"$paths")" -gt 1 ] || fail "the help pages are not in the package"
[ "$(grep -c '^/usr/share/corvane/Classifiers/.*\.xml$' <<<"$paths")" -eq 5 ] || fail "the face and eye cascades are not in the package"

# 3. Depends: the libraries the programs link, as dpkg-shlibdeps names them, the packages loaded at run time,
#    and nothing that only the tests, benchmarks or a build need.
depends=$(dpkg-deb -f "$deb" Depends)
mapfile -t depended < <(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *//; s/ .*//' | grep .)
for library in libc6 'libstdc\+\+6' libqt6core6 libqt6widgets6 libqt6dbus6 'libavcodec[0-9]+' 'libswscale[0-9]+' \
    'libopencv-imgproc[0-9]+' 'libopencv-dnn[0-9]+' 'libexiv2-[0-9]+' 'libplist[0-9]+' 'libraw[0-9]+' 'libmbedcrypto[0-9]+' libcanberra0 \
    'libqt6keychain[0-9]+' libegl1; do
    printf '%s\n' "${depended[@]}" | grep -qxE "$library" || fail "Depends names no $library: $depends"
done
for runtime in qt6-image-formats-plugins fonts-dejavu-core fonts-liberation2 "default-dbus-session-bus | dbus-session-bus"; do
    grep -qF "$runtime" <<<"$depends" || fail "Depends lacks $runtime: $depends"
done
mapfile -t test_only < <("$src/scripts/setup" --list test)
for p in "${depended[@]}"; do
    case $p in
        *-dev | libgtest* | libgmock* | libbenchmark* | googletest) fail "Depends names $p, which only a build or a test needs" ;;
    esac
    printf '%s\n' "${test_only[@]}" | grep -qxF "$p" && fail "Depends names $p, which only the tests need"
done

# 4. Unpacked into an empty root: the programs stripped, and no path of the build or source folder in any file.
root=$work/root
dpkg-deb -x "$deb" "$root" || {
    echo "FAIL: dpkg-deb -x"
    exit 1
}
for program in usr/bin/corvane usr/libexec/corvane/Reelsmith usr/libexec/corvane/VRKCrashReporter; do
    sections=$(readelf -S -W "$root/$program" 2>/dev/null)
    grep -qE '\.(symtab|debug_[a-z]+) ' <<<"$sections" && fail "$program is not stripped"
done
for folder in "$(cd "$build" && pwd -P)" "$(cd "$src" && pwd -P)"; do
    found=$(grep -rlF "$folder" "$root")
    [ -z "$found" ] || fail "the package names $folder in: $found"
done

# 5. The manual page lists every option that --help prints.
program=$root/usr/bin/corvane
help=$("$program" --help) || fail "corvane --help failed"
manual=$(gzip -dc "$root/usr/share/man/man1/corvane.1.gz" | sed 's/\\-/-/g')
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$manual" || fail "the manual page does not list $option, which --help prints"
done

# 6. The unpacked program: its version, and a movie of two pictures made by the Reelsmith beside it.
said=$("$program" --version) || fail "corvane --version failed"
[ "$said" = "Corvane $version" ] || fail "corvane --version says: $said"

# The server picks a free display number itself and writes it out once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 1 100); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
done
grep -q . "$work/display" || {
    echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.err")"
    exit 1
}
export DISPLAY=:$(head -1 "$work/display")

home=$work/home
mkdir -p "$home" "$work/config" "$work/data" "$work/state" "$work/cache" "$work/pictures"
cp "$src/tests/fixtures/faces/chelsea.png" "$src/tests/fixtures/faces/coffee.png" "$work/pictures/"
as_user=(env -u CORVANE_RESOURCES HOME="$home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=xcb "$program")
# The path of the renderer that a process started.
renderer_of() {
    local child
    for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
        [ "$(cat "/proc/$child/comm" 2>/dev/null)" = Reelsmith ] && readlink "/proc/$child/exe"
    done
}

imported=$(timeout 180 "${as_user[@]}" --import "$work/pictures" --screenshot "$work/imported.png" 2>"$work/import.err")
status=$?
[ "$status" -eq 0 ] || fail "the import ended with $status: $(cat "$work/import.err")"
grep -q "^import: 2 photos imported" <<<"$imported" || fail "the import says: $imported"

mkdir -p "$home/Movies"
"${as_user[@]}" --show "movie:$home/Movies/Two" >"$work/movie.out" 2>"$work/movie.err" &
pid=$!
renderers=""
for _ in $(seq 1 1800); do
    kill -0 "$pid" 2>/dev/null || break
    renderers+=$(renderer_of "$pid")$'\n'
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "the program did not quit within three minutes of the movie"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the movie run ended with $status: $(cat "$work/movie.err")"
movie=$(sed -n "s|^movie: \($home/Movies/Two\.[a-z0-9]*\) written$|\1|p" "$work/movie.out")
[ -n "$movie" ] || fail "the movie run says: $(cat "$work/movie.out")"
[ "$(head -c 8 "$movie" 2>/dev/null | tail -c 4)" = ftyp ] || fail "no QuickTime movie at ${movie:-$home/Movies}"
renderers=$(grep . <<<"$renderers" | sort -u)
[ "$renderers" = "$root/usr/libexec/corvane/Reelsmith" ] ||
    fail "the movie was made by ${renderers:-no Reelsmith}, not the one in the unpacked package"

[ "$failures" -eq 0 ] || exit 1
echo "corvane_${version}_amd64.deb: $(wc -l <<<"$paths") files, stripped programs, Depends from the linked" \
    "libraries; unpacked, it found its own Reelsmith and resources and made a movie of two pictures"
