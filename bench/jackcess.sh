#!/usr/bin/env bash
# `tolvane-cli create` of 1,000,000 keys against the same work done with the
# Jackcess library (bench/peers/JackcessCreate.java: create, addRows, close),
# both whole processes (the JVM's start included), taking turns RUNS times
# (3 unless given); each figure is the lowest of its runs. Jackcess is an
# optional peer: the benchmark runs when JACKCESS_JAR names its jar, or when
# BUILD_DIR/peers/jackcess.jar exists (README.md, Performance, says how to
# make one), and says it was skipped otherwise.
#   bench/jackcess.sh BUILD_DIR [ROWS] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
rows="${2:-1000000}"
runs="${3:-3}"
jar="${JACKCESS_JAR:-$build/peers/jackcess.jar}"
if [ ! -f "$jar" ]; then
  echo "jackcess: skipped (no Jackcess jar: set JACKCESS_JAR or put one at $build/peers/jackcess.jar)"
  exit 0
fi
commons=/usr/share/java/commons-lang3.jar:/usr/share/java/commons-logging.jar
for need in java javac "$build/bin/tolvane-cli"; do
  command -v "$need" > /dev/null || { echo "jackcess: $need is missing (Debian: default-jdk-headless)"; exit 1; }
done
for j in ${commons//:/ }; do
  [ -f "$j" ] || { echo "jackcess: $j is missing (Debian: libcommons-lang3-java libcommons-logging-java)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
javac -nowarn -d "$work/classes" -cp "$jar" "$here/peers/JackcessCreate.java"
classpath="$jar:$commons:$work/classes"

keys="$work/keys.txt"
awk -v n="$rows" 'BEGIN { for (i = 1; i <= n; i++) printf "KEY%07d\n", i }' > "$keys"

lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
ours="" ours_cpu="" peer="" peer_cpu=""
TIMEFORMAT='%R %U %S'
for ((run = 1; run <= runs; run++)); do
  rm -f "$work/ours.mdb" "$work/peer.mdb"
  sync
  out="$( { time "$build/bin/tolvane-cli" create "$keys" "$work/ours.mdb" > /dev/null 2>&1; } 2>&1 )"
  ours="$(lowest "$(echo "$out" | awk '{print $1}')" "$ours")"
  ours_cpu="$(lowest "$(echo "$out" | awk '{printf "%.3f", $2 + $3}')" "$ours_cpu")"
  out="$( { time java -cp "$classpath" JackcessCreate "$keys" "$work/peer.mdb" > /dev/null 2>&1; } 2>&1 )"
  peer="$(lowest "$(echo "$out" | awk '{print $1}')" "$peer")"
  peer_cpu="$(lowest "$(echo "$out" | awk '{printf "%.3f", $2 + $3}')" "$peer_cpu")"
  for f in ours peer; do
    n="$(mdb-count "$work/$f.mdb" Hash)"
    [ "$n" = "$rows" ] || { echo "jackcess: $f.mdb holds $n rows, expected $rows"; exit 1; }
  done
done
# The same digests in both (the peer's are checked, not timed).
[ "$(mdb-export "$work/ours.mdb" Hash | tail -n 1 | cut -d, -f2)" = "$(mdb-export "$work/peer.mdb" Hash | tail -n 1 | cut -d, -f2)" ] ||
  { echo "jackcess: the last rows' digests differ"; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
printf 'rows                              %s (lowest of %s runs each; load average %s)\n' "$rows" "$runs" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '                                  wall       processor\n'
printf 'tolvane-cli create                %7.3f s  %7.3f s\n' "$ours" "$ours_cpu"
printf 'Jackcess create + addRows + close %7.3f s  %7.3f s\n' "$peer" "$peer_cpu"
printf 'ratio                             %sx wall, %sx processor (target: at least 10x wall)\n' \
  "$(ratio "$peer" "$ours")" "$(ratio "$peer_cpu" "$ours_cpu")"
