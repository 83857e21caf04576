#!/bin/sh
# Builds both programs, starts a dedicated server on the project's map "dm1"
# on 127.0.0.1 and, once it is up, a client connected to it. The server
# stops with the client.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
DATA="$(pwd)/build/data"
LOG="$(pwd)/build/play-server.log"
./build/pellumbra-server -d "$DATA" "sv_map dm1" "sv_bindaddr 127.0.0.1" >"$LOG" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT INT TERM
# the server says its version once it listens
tries=0
until grep -q "\[server\]: version " "$LOG"; do
  if ! kill -0 $SERVER 2>/dev/null || [ $tries -ge 200 ]; then
    echo "the server did not start; its log, $LOG:" >&2
    cat "$LOG" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
# in a window: full screen asks the display for an 800x600 mode
./build/pellumbra -d "$DATA" "gfx_fullscreen 0" "connect 127.0.0.1:8303"
