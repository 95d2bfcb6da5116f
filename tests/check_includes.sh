#!/usr/bin/env bash
# Every include of the project's own headers names the header from the top folder
# ("search/evaluate.h"), so that it is found only through the include folder of the layer that
# includes it: a name relative to the including file would reach past the layers.
set -u
cd "$(dirname "$0")/.."
folders='base|format|platform|ui|shell|disc|catalogue|documents|search|output|figures|export|tools|tests|bench'
hits=$(grep -rnE '^\s*#\s*include\s*"' base format platform ui shell disc catalogue documents search output figures export tools bench tests \
         --include='*.cpp' --include='*.h' \
  | grep -vE "#\s*include\s*\"($folders)/[A-Za-z0-9_/]+\.h\"" || true)
if [[ -n $hits ]]; then
  echo "includes that do not name the header from the top folder:"
  echo "$hits"
  exit 1
fi
echo "includes clean"
