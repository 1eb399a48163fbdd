#!/usr/bin/env bash
# The HTTP front under load, next to nginx serving static files of the same
# sizes: requests per second and latency of GET /api/ping and GET / at 1 and
# 50 keep-alive connections; a new request's latency while idle keep-alive
# and slow-header clients hold connections; idle memory; time to first page.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${MELVORA_BIN:-build/melvora}
PORT=47893
NGINX_PORT=47990
DUR=${BENCH_SECONDS:-5}

work=$(mktemp -d)
pids=()
cleanup() {
  # nginx's master stops its worker on SIGTERM; SIGKILL would orphan it.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.2
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/bin" "$work/www"
chmod 755 "$work"  # nginx's worker runs as another user and must read www/
printf '#!/bin/sh\nexit 0\n' > "$work/bin/chromium"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"
chmod +x "$work/bin/"*

# Take the shared port lock; the programs started below must not inherit it.
exec 9>/tmp/melvora-e2e.lock
flock 9

t0=$(date +%s%N)
HOME="$work/home" PATH="$work/bin" "$BIN" 2>/dev/null 9>&- &
pids+=($!)
app=$!
for _ in $(seq 5000); do
  curl -fs -o "$work/page.html" "http://127.0.0.1:$PORT/" && break
  sleep 0.001
done
t1=$(date +%s%N)
token=$(grep -o 'var TOKEN = "[0-9a-f]*"' "$work/page.html" | cut -d'"' -f2)

# nginx serves files of the same sizes as our two replies.
cp "$work/page.html" "$work/www/page.html"
printf '{"ok":true}\n' > "$work/www/ping.json"
cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $work/www;
  }
}
CONF
mkdir -p "$work/tmp"
nginx -c "$work/nginx.conf" 9>&- &
pids+=($!)
for _ in $(seq 500); do
  curl -fs -o /dev/null "http://127.0.0.1:$NGINX_PORT/ping.json" && break
  sleep 0.01
done

rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
nginx_rss=0
for p in $(pgrep -f "nginx -c $work/nginx.conf") $(pgrep -f "nginx: worker process" || true); do
  [[ -r /proc/$p/status ]] && nginx_rss=$((nginx_rss + $(rss "$p")))
done
awk -v a="$t0" -v b="$t1" 'BEGIN { printf "start to first page: %.1f ms\n", (b - a) / 1e6 }'
printf 'idle RSS: melvora %s KiB, nginx (master + worker) %s KiB\n' "$(rss "$app")" "$nginx_rss"

load() { # name url connections [header]
  local out
  if [[ -n "${4:-}" ]]; then
    out=$(wrk -t1 -c"$3" -d"${DUR}s" --latency -H "$4" "$2")
  else
    out=$(wrk -t1 -c"$3" -d"${DUR}s" --latency "$2")
  fi
  local rps p50 p99
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  printf '%-28s c=%-3s %10s req/s  p50 %-9s p99 %s\n' "$1" "$3" "$rps" "$p50" "$p99"
}

for c in 1 50; do
  load "melvora GET /api/ping" "http://127.0.0.1:$PORT/api/ping" "$c" "X-Token: $token"
  load "nginx   GET /ping.json" "http://127.0.0.1:$NGINX_PORT/ping.json" "$c"
  load "melvora GET /" "http://127.0.0.1:$PORT/" "$c"
  load "nginx   GET /page.html" "http://127.0.0.1:$NGINX_PORT/page.html" "$c"
done

node bench/crowd.js "$PORT" "$token"
printf 'RSS after the load: melvora %s KiB\n' "$(rss "$app")"
