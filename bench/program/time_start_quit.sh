#!/bin/bash
# Times the real program on a library folder: start-up to the first drawn window, to the window showing the
# library (the screenshot, taken once the program is idle), the quit with its save, and how long the process
# lasts after the save's last archive was written (its teardown). Runs the program the
# way the end-to-end tests do: an X server of its own (Xvfb), a private HOME and XDG folders, the X platform.
#
#   bench/program/time_start_quit.sh BUILD_DIR HOME_FOLDER OUT_FOLDER
#
# HOME_FOLDER holds "Pictures/Corvane Library.vrklib" (a copy: the quit saves into it); its "config" gets
# the settings of a managed library. OUT_FOLDER receives the screens grabbed every two seconds while the
# program opens the library and every ten while it quits, the program's screenshot and the timings
# (timings.txt). Exits with status 1 when the program failed or a step gave no figure.
set -u
build=$(realpath "$1")
home=$(realpath "$2")
out=$(realpath -m "$3")
mkdir -p "$out" "$home/config/Corvane" "$home/data" "$home/state" "$home/cache"
rm -f "$out"/*.png "$out/timings.txt"
cat > "$home/config/Corvane/Corvane.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>EnableHandHolding</key>
	<false/>
	<key>KXManaged</key>
	<true/>
	<key>updated_now</key>
	<string>KX</string>
</dict>
</plist>
PLIST

now() { date +%s.%N; }
elapsed() { echo "$1 $2" | awk '{printf "%.2f", $2 - $1}'; }

# The server's own process id: another run's server (a newer one) must not be the one stopped at the end.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r -u 3 display_number
export DISPLAY=":$display_number"
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(now)
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
    XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=xcb \
    /usr/bin/time -f "%M" -o "$out/maxrss.txt" "$build/bin/corvane" --screenshot "$out/shown.png" \
    > "$out/program.log" 2>&1 &
program=$!

# The window is watched on its own, so that the screen grabs below do not hold the watch up: a small library's
# window may be on screen for a second only.
rm -f "$out/window_at.txt"
(
    while kill -0 "$program" 2>/dev/null; do
        t=$(now)
        if [ -n "$(xdotool search --onlyvisible --name '^Corvane$' 2>/dev/null)" ]; then
            echo "$t" > "$out/window_at.txt"
            break
        fi
        sleep 0.02
    done
) &
window_watch=$!

window_at="" shown_at="" shot=0 next_grab=$(echo "$start" | awk '{printf "%.3f", $1 + 2}')
while kill -0 "$program" 2>/dev/null; do
    t=$(now)
    if [ -z "$shown_at" ] && [ -s "$out/shown.png" ]; then
        shown_at=$t
    fi
    # Every two seconds while the library opens, every ten while the program quits and saves.
    if awk "BEGIN{exit !($t >= $next_grab)}"; then
        shot=$((shot + 1))
        phase=opening step=2
        [ -n "$shown_at" ] && phase=quitting step=10
        "$build/bin/screen_grab" "$out/$phase-$(printf %02d $shot)-$(elapsed "$start" "$t")s.png" >/dev/null 2>&1
        next_grab=$(echo "$t $step" | awk '{printf "%.3f", $1 + $2}')
    fi
    sleep 0.05
done
wait "$program"
status=$?
end=$(now)
wait "$window_watch"
window_at=$(cat "$out/window_at.txt" 2>/dev/null)
# A program that took its screenshot and quit between two looks: the screenshot file tells when.
if [ -z "$shown_at" ] && [ -s "$out/shown.png" ]; then
    shown_at=$(stat -c %.9Y "$out/shown.png")
fi
# The save's last archive moved into the package: what follows it until the process ends is the teardown.
package="$home/Pictures/Corvane Library.vrklib"
saved=$(stat -c %.9Y "$package"/*.data 2>/dev/null | sort -n | tail -1)
if [ -n "$saved" ] && awk "BEGIN{exit !($saved > $start)}"; then
    saved_line="$(elapsed "$start" "$saved") s, the process ended $(elapsed "$saved" "$end") s later"
else
    saved_line="none written during the run"
    saved=""
fi
{
    echo "load average before: $load_before"
    echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "exit status: $status"
    echo "window mapped:        ${window_at:+$(elapsed "$start" "$window_at") s}"
    echo "library shown (idle): ${shown_at:+$(elapsed "$start" "$shown_at") s}"
    echo "quit with save:       ${shown_at:+$(elapsed "$shown_at" "$end") s}"
    echo "last archive saved:   $saved_line"
    echo "whole run:            $(elapsed "$start" "$end") s"
    echo "peak memory:          $(awk '{printf "%.0f MB", $1 / 1024}' "$out/maxrss.txt" 2>/dev/null)"
} | tee "$out/timings.txt"
# A figure that could not be taken fails the run.
if [ "$status" -ne 0 ] || [ -z "$window_at" ] || [ -z "$shown_at" ] || [ -z "$saved" ]; then
    echo "time_start_quit.sh: the run gave no figure for each step (see $out/program.log)" >&2
    exit 1
fi
