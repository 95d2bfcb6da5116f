#!/usr/bin/env bash
# man_pages_test.sh MAN_DIR: every manual page formats without a warning from man.
set -uo pipefail
dir=$1
if ! command -v man >/dev/null; then
  echo "man is not installed: skipped"
  exit 0
fi
status=0
for page in "$dir"/*.[1-8]; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "$(basename "$page"):"
    echo "$warnings"
    status=1
  fi
done
[[ $status == 0 ]] && echo "manual pages clean"
exit $status
