#!/usr/bin/env bash
# tolvane-cli sqlserver upload of KEYS hashed keys into the loopback MariaDB
# and PostgreSQL servers of the tests (scripts/test-services), each beside its
# peer in the same run: MariaDB's own client loading our MySQL script of the
# same keys (one INSERT a row, into the MyISAM table the script creates; the
# upload goes into a table made by the same CREATE lines), and psql's \copy
# of the same digests into a table of the same shape as the upload's.
#   bench/sqlserver_upload.sh BUILD_DIR [KEYS]
set -euo pipefail
build="${1:-build}"
keys="${2:-1000000}"
cli="$build/bin/tolvane-cli"
work="$(mktemp -d)"
# Servers of the benchmark's own (ports apart from the tests', so that a test
# run that stops its servers cannot stop these), stopped again at the end.
export TOLVANE_MARIADB_PORT="${BENCH_MARIADB_PORT:-33079}" TOLVANE_PG_PORT="${BENCH_PG_PORT:-54339}"
my_port=$TOLVANE_MARIADB_PORT
pg_port=$TOLVANE_PG_PORT
trap 'scripts/test-services stop > /dev/null 2>&1; rm -rf "$work"' EXIT
scripts/test-services start > /dev/null
password=tolvane-test-pw
odbc="$(dirname "$(find /usr/lib -name libmaodbc.so -print -quit)")"
my_conn="DRIVER={$odbc/libmaodbc.so};SERVER=127.0.0.1;PORT=$my_port;DATABASE=tolvane;UID=tolvane;PWD=$password"
pg_conn="DRIVER={$odbc/psqlodbcw.so};SERVER=127.0.0.1;PORT=$pg_port;DATABASE=tolvane;UID=tolvane;PWD=$password"
printf '%s\n' "$my_conn" > "$work/my.conn"
printf '%s\n' "$pg_conn" > "$work/pg.conn"
my() { mariadb --no-defaults -h 127.0.0.1 -P "$my_port" -u tolvane -p"$password" tolvane "$@"; }
pg() { PGPASSWORD=$password psql -h 127.0.0.1 -p "$pg_port" -U tolvane -d tolvane -v ON_ERROR_STOP=1 -qtA "$@"; }

# Wall-clock seconds of one run.
wall() {
  /usr/bin/time -f '%e' -o "$work/t" "$@" > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
  cat "$work/t"
}
count_my() { my -N -e "SELECT COUNT(*) FROM $1"; }
count_pg() { pg -c "SELECT COUNT(*) FROM $1"; }

"$cli" keygen "$keys" -o "$work/keys.txt"
"$cli" sql "$work/keys.txt" --dialect mysql --table bench_script -o "$work/keys.sql"
# The digests alone, one a line, as \copy reads them.
sed -n "s/^INSERT .* VALUES ('\(.*\)');\r\?$/\1/p" "$work/keys.sql" > "$work/digests.txt"

my -e "DROP TABLE IF EXISTS bench_script, bench_upload"
# Our script is Windows-1252; a utf8mb4 client is told so.
script_s=$(wall bash -c "mariadb --no-defaults -h 127.0.0.1 -P $my_port -u tolvane -p$password tolvane \
  --default-character-set=latin1 < '$work/keys.sql'")
head -n 3 "$work/keys.sql" | sed 's/bench_script/bench_upload/' | my
my_s=$(wall "$cli" sqlserver upload --connection-file "$work/my.conn" --table bench_upload "$work/keys.txt")
[ "$(count_my bench_script)" = "$keys" ] && [ "$(count_my bench_upload)" = "$keys" ] ||
  { echo "sqlserver_upload: MariaDB tables hold $(count_my bench_script) / $(count_my bench_upload) rows"; exit 1; }
# The same values in the same order.
my -N -e "SELECT SerialKey FROM bench_script ORDER BY ID" > "$work/script.out"
my -N -e "SELECT SerialKey FROM bench_upload ORDER BY ID" > "$work/upload.out"
cmp -s "$work/script.out" "$work/upload.out" && same_my=yes || same_my=NO
my -e "DROP TABLE bench_script, bench_upload"

pg -c 'DROP TABLE IF EXISTS bench_copy, bench_upload'
for t in bench_copy bench_upload; do pg -c "CREATE TABLE $t (\"ID\" serial PRIMARY KEY, \"SerialKey\" varchar(128) NOT NULL)"; done
copy_s=$(wall bash -c "PGPASSWORD=$password psql -h 127.0.0.1 -p $pg_port -U tolvane -d tolvane -v ON_ERROR_STOP=1 -q \
  -c '\\copy bench_copy (\"SerialKey\") FROM ''$work/digests.txt'''")
pg_s=$(wall "$cli" sqlserver upload --connection-file "$work/pg.conn" --table bench_upload "$work/keys.txt")
[ "$(count_pg bench_copy)" = "$keys" ] && [ "$(count_pg bench_upload)" = "$keys" ] ||
  { echo "sqlserver_upload: PostgreSQL tables hold $(count_pg bench_copy) / $(count_pg bench_upload) rows"; exit 1; }
pg -c 'DROP TABLE bench_copy, bench_upload'

awk -v keys="$keys" -v ss="$script_s" -v ms="$my_s" -v cs="$copy_s" -v ps="$pg_s" -v same="$same_my" 'BEGIN {
  printf "%-52s %8s\n", keys " hashed keys into a server table", "seconds"
  printf "%-52s %8.2f\n", "MariaDB: mariadb < our MySQL script (peer)", ss
  printf "%-52s %8.2f  %.1fx faster (target >= 5x)\n", "MariaDB: tolvane-cli sqlserver upload", ms, ss / ms
  printf "%-52s %8.2f\n", "PostgreSQL: psql \\copy of the digests (peer)", cs
  printf "%-52s %8.2f  %.2fx the peer (target <= 2x)\n", "PostgreSQL: tolvane-cli sqlserver upload", ps, ps / cs
  printf "MariaDB: the upload table equals the script table: %s\n", same
}'
