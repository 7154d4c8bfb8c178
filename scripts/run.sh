#!/usr/bin/env bash
# make run: starts the development server on a free loopback port (its database in the game's writable
# folder, so the next run finds the same accounts), runs the game against it, and stops the server when
# the game ends, is interrupted or crashes.
#   scripts/run.sh BUILD_DIR [kelpoker options...]
# KELPOKER_SERVER=http://HOST:PORT uses a server that is already running instead.
# KELPOKER_WRITABLE=DIR sets the writable folder (default: the game's own, ~/.local/share/kelpoker).
set -uo pipefail
build="${1:?usage: run.sh BUILD_DIR [kelpoker options]}"
shift
client="$build/app/kelpoker"
server_bin="$build/devserver/kelserver"
writable="${KELPOKER_WRITABLE:-${XDG_DATA_HOME:-$HOME/.local/share}/kelpoker}"
mkdir -p "$writable"

# Headless (no display, or --headless), the game's own log goes to a file so that the terminal shows what the
# demo tells; a --log of the caller wins.
game_log=()
headless=""
{ [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; } && headless=1
for a in "$@"; do
  [ "$a" = "--headless" ] && headless=1
  [ "$a" = "--log" ] && headless=""
done
if [ -n "$headless" ]; then
  game_log=(--log "$writable/kelpoker.log")
  : >"$writable/kelpoker.log"
  echo "run: headless; the game's log is $writable/kelpoker.log"
  # What else the game prints (the names of the bridge's functions) goes there too.
  exec 8>>"$writable/kelpoker.log"
else
  exec 8>&2
fi

if [ -n "${KELPOKER_SERVER:-}" ]; then
  echo "run: using the server at $KELPOKER_SERVER"
  exec "$client" --writable "$writable" --server "$KELPOKER_SERVER" "${game_log[@]}" "$@" 2>&8 8>&-
fi

log="$writable/kelserver.log"
: >"$log"
"$server_bin" --listen 127.0.0.1:0 --db "$writable/kelserver.db" --bots "${KELPOKER_BOTS:-3}" 2>>"$log" &
server=$!
# A watchdog stops the server even when this script is killed outright: it waits for the end of a pipe
# that only this script writes to, which the system closes however the script ends.
exec 9> >(cat >/dev/null; kill "$server" 2>/dev/null)
client_pid=""
stop_all() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*kelserver: listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run: the development server did not start; its log ($log):" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
echo "run: development server on http://127.0.0.1:$port (log $log, database $writable/kelserver.db)"
# In the background so that Ctrl-C and kill reach the traps at once; the game gets its own standard input.
"$client" --writable "$writable" --server "http://127.0.0.1:$port" "${game_log[@]}" "$@" 2>&8 8>&- 9>&- <&0 &
client_pid=$!
wait "$client_pid"
status=$?
client_pid=""
[ $status -ge 128 ] && echo "run: the game ended with signal $((status - 128))" >&2
exit $status
