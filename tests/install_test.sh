#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR: installs the build into a fresh prefix, moves the prefix, and
# runs the installed qf (without --disc) and qfmkdisc there. qf must read the installed demo
# disc, never the build folder's: the installed copy's welcome screen is altered to tell them
# apart, and a lone copy of qf, with no disc beside it, must say so instead of starting.
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
prefix=$work/moved
disc=$prefix/share/quillfinder/demo-disc
[[ -x $prefix/bin/qf ]] || fail "no bin/qf under the prefix"
[[ -x $prefix/bin/qfmkdisc ]] || fail "no bin/qfmkdisc under the prefix"
[[ -f $disc/MENUTEXT.DAT ]] || fail "no demo disc under the prefix"

sed -i 's/(demonstration disc)/(the installed disc)/' "$disc/msgtext"
mkdir "$work/home"
out=$(cd "$work" && "$prefix/bin/qf" --headless --home "$work/home" --keys "") || fail "the installed qf failed: $out"
grep -q 'Welcome to Quillfinder  (the installed disc)' <<<"$out" || fail "no welcome screen of the installed disc:
$out"

list=$("$prefix/bin/qfmkdisc" --list "$disc") || fail "the installed qfmkdisc failed: $list"
grep -q 'KJV' <<<"$list" || fail "qfmkdisc --list shows no KJV database:
$list"

mkdir "$work/lone"
cp "$build/qf" "$work/lone/qf"
status=0
out=$("$work/lone/qf" --headless --home "$work/home" --keys "" 2>&1) || status=$?
[[ $status == 2 && $out == *"no demo disc"* ]] || fail "a lone qf started without a disc (status $status):
$out"
echo "install clean"
