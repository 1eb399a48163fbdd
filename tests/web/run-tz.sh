#!/usr/bin/env bash
# Runs the web unit tests under several time zones; the calendar must give the
# same answers in each. Fails when any run fails.
set -u
cd "$(dirname "$0")/../.."

status=0
for zone in UTC Asia/Jerusalem America/Los_Angeles; do
  echo "== TZ=$zone"
  TZ="$zone" node --test tests/web/ || status=1
done
exit "$status"
