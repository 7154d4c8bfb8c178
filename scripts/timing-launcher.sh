#!/usr/bin/env bash
# Compiler and linker launcher that times each step: appends "user sys wall max-rss output" to
# $KEL_TIMING_LOG (default /tmp/kel-build-times.txt). See docs/build.md.
out=""
prev=""
extra=()
for a in "$@"; do
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"
  # mold links in a child process that /usr/bin/time would not count.
  [ "$a" = "-fuse-ld=mold" ] && extra=(-Wl,--no-fork)
done
exec /usr/bin/time -a -o "${KEL_TIMING_LOG:-/tmp/kel-build-times.txt}" -f "%U %S %e %M $out" "$@" "${extra[@]}"
