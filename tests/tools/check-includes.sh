#!/usr/bin/env bash
# The include check passes on the tree as it is and fails on each include
# that runs back up or sideways, planted in a copy of the tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
check=scripts/check-includes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" server || { echo "FAIL: the tree itself does not pass" >&2; exit 1; }

failed=0
# file to plant in : header it includes : whether the check must pass
cases=(
  "common/json.cpp:service/router.h:no"
  "common/json.cpp:http/message.h:no"
  "http/session.cpp:shell/token.h:no"
  "shell/windows.cpp:service/messages.h:no"
  "platform/posix.cpp:common/text.h:no"
  "service/media.cpp:startup.h:no"
  "service/media.cpp:shell/token.h:yes"
  "http/session.cpp:common/text.h:yes"
  "startup.cpp:service/router.h:yes"
)
for c in "${cases[@]}"; do
  IFS=: read -r file header pass <<<"$c"
  rm -rf "$work/server"
  cp -r server "$work/server"
  printf '#include "%s"\n' "$header" >>"$work/server/$file"
  if "$check" "$work/server" 2>/dev/null; then got=yes; else got=no; fi
  if [[ $got != "$pass" ]]; then
    echo "FAIL: $header in $file: check passed=$got, wanted $pass" >&2
    failed=1
  fi
done
# A sideways include between the service and a peer layer fails too.
rm -rf "$work/server" && cp -r server "$work/server" && mkdir -p "$work/server/site"
printf '#include "service/router.h"\n' >"$work/server/site/relay.cpp"
if "$check" "$work/server" 2>/dev/null; then
  echo "FAIL: site/ including service/ passed" >&2
  failed=1
fi
# The maker's site beside the tree may include the lower layers, never the
# program's shell or service.
for c in "http/message.h:yes" "common/json.h:yes" "shell/token.h:no" "service/router.h:no" "startup.h:no"; do
  IFS=: read -r header pass <<<"$c"
  rm -rf "$work/server" "$work/makersite"
  cp -r server "$work/server"
  cp -r makersite "$work/makersite"
  printf '#include "%s"\n' "$header" >>"$work/makersite/boards.cpp"
  if "$check" "$work/server" 2>/dev/null; then got=yes; else got=no; fi
  if [[ $got != "$pass" ]]; then
    echo "FAIL: $header in makersite/boards.cpp: check passed=$got, wanted $pass" >&2
    failed=1
  fi
done
exit $failed
