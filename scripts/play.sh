#!/bin/sh
# Builds both programs, starts a dedicated server on the project's map "dm1"
# on 127.0.0.1 and a client connected to it. The server stops with the client.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
DATA="$(pwd)/build/data"
./build/pellumbra-server -d "$DATA" "sv_map dm1" "sv_bindaddr 127.0.0.1" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT INT TERM
sleep 1
./build/pellumbra -d "$DATA" "connect 127.0.0.1:8303"
