#!/usr/bin/env bash
# launcher_test.sh FOLDER: the desktop's launcher passes desktop-file-validate, and the MIME
# types and the icon it names are well-formed XML.
set -euo pipefail
folder=$1
fail() { echo "launcher test: $*" >&2; exit 1; }
if ! command -v desktop-file-validate >/dev/null; then
  echo "desktop-file-validate is not installed (desktop-file-utils); skipped"
  exit 0
fi
out=$(desktop-file-validate "$folder/quillfinder.desktop" 2>&1) || fail "$out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
if command -v xmllint >/dev/null; then
  xmllint --noout "$folder/quillfinder-mime.xml" "$folder/quillfinder.svg" || fail "malformed XML"
fi
# Every type the launcher takes that is not one of the shared MIME database's own is defined.
for type in $(sed -n 's/^MimeType=//p' "$folder/quillfinder.desktop" | tr ';' ' '); do
  case $type in
    application/x-disc-image-*)
      grep -q "type=\"$type\"" "$folder/quillfinder-mime.xml" || fail "$type is not defined" ;;
  esac
done
echo "launcher clean"
