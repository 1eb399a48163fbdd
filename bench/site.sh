#!/usr/bin/env bash
# The maker's site under the program's polling: GET of a 50 KB board with
# 10,000 boards stored, kept-alive and on a new connection each time, at the
# rate of 10,000 synagogues polling every 30 s from two windows (700 req/s)
# and at saturation, next to nginx serving a static JSON of the same bytes
# in the same run; puts of 400 KB/s on SQLite, alone and under that load;
# and the same GET load on PostgreSQL.
#   BENCH_SECONDS (10), BENCH_BOARDS (10000), BENCH_RATE (700)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${MAKERSITE_BIN:-build/makersite}
DUR=${BENCH_SECONDS:-10}
BOARDS=${BENCH_BOARDS:-10000}
RATE=${BENCH_RATE:-700}
THREADS=$(nproc)

work=$(mktemp -d)
chmod 755 "$work" # nginx's worker and PostgreSQL run as other users
pids=()
pgdata=""
cleanup() {
  # PostgreSQL's own process id is in postmaster.pid (runuser stands between
  # it and us); it ends its children on SIGINT.
  if [[ -n $pgdata && -f $pgdata/postmaster.pid ]]; then
    local pg
    pg=$(head -1 "$pgdata/postmaster.pid")
    kill -INT "$pg" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pg" 2>/dev/null || break; sleep 0.05; done
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.5
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

freePort() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# A record of about 50 KB, as the program's export of a full board.
node -e '
  const slide = (i) => ({ id: "s" + i, k: "msg", title: "שיעור בגמרא ".repeat(6), text: "בין מנחה לערבית בבית המדרש הגדול ".repeat(12), sub: "בשעה 20:30", on: true, from: "", to: "", days: "0123456", t1: "", t2: "" });
  const row = (n) => ({ n, mode: "rel", v: "", z: "shkia", o: -20 });
  let n = 1, rec;
  do {
    rec = { v: 1, rows: { fri: [row("מנחה")], shab: [row("שחרית"), row("מנחה")], week: [row("שחרית")] }, slides: Array.from({ length: n++ }, (_, i) => slide(i)), ticker: "נא לכבות טלפונים", over: {}, shul: "בית הכנסת" };
  } while (Buffer.byteLength(JSON.stringify(rec)) < 50000);
  require("fs").writeFileSync(process.argv[1], JSON.stringify(rec));
' "$work/record.json"

startSite() { # db-spec name -> sets site_pid, site_port
  local log=$work/$2
  "$BIN" --listen 127.0.0.1:0 --db "$1" --secret "$work/secret" --content makersite/content \
    --threads "$THREADS" --limit create=off --limit get=1000000/1 --limit put=1000000/1 \
    >"$log.access" 2>"$log.err" &
  site_pid=$!
  pids+=("$site_pid")
  for _ in $(seq 500); do
    site_port=$(grep -o 'listening on 127.0.0.1:[0-9]*' "$log.err" | cut -d: -f2 || true)
    [[ -n $site_port ]] && return
    sleep 0.02
  done
  cat "$log.err" >&2
  exit 1
}

fill() { # port file
  local t0 t1
  t0=$(date +%s%N)
  node bench/site-fill.js "$1" "$BOARDS" "$2" "$work/record.json"
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" -v n="$BOARDS" 'BEGIN { printf "  filled %d boards of 50 KB in %.1f s (%.0f create+put a second)\n", n, (b - a) / 1e9, n / ((b - a) / 1e9) }'
}

saturate() { # name url mode [boards]
  local out rps p50 p99
  if [[ -n ${4:-} ]]; then
    out=$(wrk -t4 -c64 -d"${DUR}s" --latency -s bench/site-boards.lua "$2" -- "$4" "$3")
  elif [[ $3 == close ]]; then
    out=$(wrk -t4 -c64 -d"${DUR}s" --latency -H "Connection: close" "$2")
  else
    out=$(wrk -t4 -c64 -d"${DUR}s" --latency "$2")
  fi
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  printf '  %-34s %10s req/s  p50 %-9s p99 %s\n' "$1" "$rps" "$p50" "$p99"
}

atRate() { # name port mode method target [body]
  printf '  %-34s %s\n' "$1" "$(node bench/site-rate.js "$2" "$RATE" "$DUR" "$3" "$4" "$5" ${6:-})"
}

getLoads() { # store-name port boards-file
  for mode in keep close; do
    atRate "$1 GET at $RATE/s ($mode)" "$2" "$mode" GET "$3"
    atRate "nginx GET at $RATE/s ($mode)" "$nginx_port" "$mode" GET /board.json
    saturate "$1 GET saturated ($mode)" "http://127.0.0.1:$2/" "$mode" "$3"
    saturate "nginx GET saturated ($mode)" "http://127.0.0.1:$nginx_port/board.json" "$mode"
  done
}

echo "site benchmark: $BOARDS boards, ${DUR}s a load, $THREADS threads, wrk -t4 -c64"

echo "== SQLite"
startSite "sqlite:$work/boards.db" sqlite
fill "$site_port" "$work/sqlite.boards"
read -r id key < "$work/sqlite.boards"

# nginx serves the very bytes of one board's reply.
mkdir -p "$work/www" "$work/tmp"
curl -fs -H "X-Key: $key" "http://127.0.0.1:$site_port/vik/board/$id" >"$work/www/board.json"
printf '  one reply: %s bytes\n' "$(stat -c %s "$work/www/board.json")"
nginx_port=$(freePort)
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/tmp;
  default_type application/json;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
nginx -c "$work/nginx.conf" &
pids+=($!)
for _ in $(seq 500); do
  curl -fs -o /dev/null "http://127.0.0.1:$nginx_port/board.json" && break
  sleep 0.01
done

getLoads sqlite "$site_port" "$work/sqlite.boards"
# 400 KB a second: eight puts of 50 KB, to random boards.
RATE_SAVED=$RATE
RATE=8 atRate "sqlite PUT 50 KB at 8/s (alone)" "$site_port" keep PUT "$work/sqlite.boards" "$work/record.json"
RATE=$RATE_SAVED
node bench/site-rate.js "$site_port" "$RATE" "$DUR" keep GET "$work/sqlite.boards" >"$work/mixed-get" &
mixed=$!
RATE=8 atRate "sqlite PUT 50 KB at 8/s (under GETs)" "$site_port" keep PUT "$work/sqlite.boards" "$work/record.json"
wait "$mixed"
printf '  %-34s %s\n' "sqlite GET at $RATE/s (under PUTs)" "$(cat "$work/mixed-get")"
printf '  database file: %s MB\n' "$(du -m "$work/boards.db" | cut -f1)"
kill "$site_pid"
wait "$site_pid" 2>/dev/null || true

echo "== PostgreSQL"
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
pgdir=$work/pg
mkdir -p "$pgdir"
as=()
pguser=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
  as=(runuser -u nobody --)
  pguser=nobody
  chown nobody "$pgdir"
fi
pgdata=$pgdir/data
"${as[@]}" "$pgbin/initdb" -D "$pgdata" -E UTF8 --locale=C -A trust -U "$pguser" >/dev/null
"${as[@]}" "$pgbin/postgres" -D "$pgdata" -k "$pgdir" -c listen_addresses= -c max_connections=200 \
  -c shared_buffers=1GB 2>"$work/pg.log" &
pids+=($!)
for _ in $(seq 500); do
  [[ -S $pgdir/.s.PGSQL.5432 ]] && break
  sleep 0.02
done
startSite "postgresql://$pguser@/postgres?host=$pgdir" postgres
fill "$site_port" "$work/pg.boards"
for mode in keep close; do
  atRate "postgres GET at $RATE/s ($mode)" "$site_port" "$mode" GET "$work/pg.boards"
  saturate "postgres GET saturated ($mode)" "http://127.0.0.1:$site_port/" "$mode" "$work/pg.boards"
done
RATE=8 atRate "postgres PUT 50 KB at 8/s (alone)" "$site_port" keep PUT "$work/pg.boards" "$work/record.json"
