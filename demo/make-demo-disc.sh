#!/usr/bin/env bash
# Builds the demo disc: make-demo-disc.sh QFMKDISC OUTPUT_DIR
set -euo pipefail
tool=$1; out=$2
mkdir -p "$out"
[[ -e "$out/MENUTEXT.IDX" ]] || : >"$out/MENUTEXT.IDX"
