#!/usr/bin/env bash
# CPU of the windowed game while the player does nothing (or draws), under a virtual X server:
#   bash bench/window_cpu.sh BUILD_DIR LEVEL [SECONDS] [stroke]
# Starts Xvfb on a free display, opens LEVEL, lets it settle 3 s, then reads the game's user +
# system time from /proc over SECONDS (default 20) and prints it as a share of one core. With
# "stroke", xdotool holds the mouse down and draws a widening spiral over the picture, 60 moves
# a second, all the while.
set -euo pipefail
build=${1:?build folder}
level=${2:?level number}
seconds=${3:-20}
mode=${4:-still}
command -v Xvfb > /dev/null || { echo "Xvfb is not installed (apt-get install xvfb)" >&2; exit 2; }
display=
for n in $(seq 90 140); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
data=$(mktemp -d)
cleanup() {
  [ -n "${stroke:-}" ] && kill "$stroke" 2> /dev/null || true
  [ -n "${game:-}" ] && kill "$game" 2> /dev/null && wait "$game" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
  wait "$xvfb" 2> /dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/bin/doodlefix" --level "$level" --data-dir "$data" \
  --log "$data/log.txt" > /dev/null 2>&1 &
game=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s.%N)
if [ "$mode" = stroke ]; then
  command -v xdotool > /dev/null || { echo "xdotool is not installed (apt-get install xdotool)" >&2; exit 2; }
  wid=$(DISPLAY=$display xdotool search --sync --name DoodleFix | head -1)
  # One xdotool for the whole stroke: window pixels, the spiral of the render benchmark at the
  # window's scale (centre 270, 510; radius 30 to 180, anew every 1,000 moves).
  moves=$(awk -v n="$((seconds * 60))" 'BEGIN { for (i = 1; i <= n; i++) { t = i * 0.02; r = 30 + (i * 0.15) % 150;
    printf "mousemove --window %s %d %d sleep 0.0166 ", "WID", 270 + r * cos(t), 510 - r * sin(t) } }')
  DISPLAY=$display xdotool mousemove --window "$wid" 300 510 mousedown 1 ${moves//WID/$wid} mouseup 1 &
  stroke=$!
fi
sleep "$seconds"
t1=$(ticks)
s1=$(date +%s.%N)
grep -m1 "^I Renderer" "$data/log.txt" || true
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v level="$level" \
  -v mode="$mode" 'BEGIN { printf "level %s, %s: %.2f %% of one core over %.1f s\n", level, mode, 100 * (t1 - t0) / hz / (s1 - s0), s1 - s0 }'
