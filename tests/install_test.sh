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
for c in qf qfmkdisc; do
  [[ -f $prefix/share/bash-completion/completions/$c ]] || fail "no bash completion of $c under the prefix"
done

sed -i 's/(demonstration disc)/(the installed disc)/' "$disc/msgtext"
mkdir "$work/home"
out=$(cd "$work" && "$prefix/bin/qf" --headless --home "$work/home" --keys "") || fail "the installed qf failed: $out"
grep -q 'Welcome to Quillfinder  (the installed disc)' <<<"$out" || fail "no welcome screen of the installed disc:
$out"

# The host modules lie in the install's folder of them, and the installed qf finds them there:
# a printout to a PDF device is written by the PDF module.
for m in qf-picture-window qf-sound-output qf-pdf-printout qf-terminal-picture; do
  [[ -n $(find "$prefix" -path "*/quillfinder/modules/$m.so") ]] || fail "no $m.so under the prefix"
done
"$prefix/bin/qf" --headless --home "$work/home" --printer "LPT1=pdf:$work/table.pdf" \
  --keys "Enter Enter Enter C Enter F7 Esc" >/dev/null || fail "the installed qf failed to print"
[[ $(head -c 5 "$work/table.pdf" 2>/dev/null) == "%PDF-" ]] || fail "the installed qf wrote no PDF (no PDF module found)"

# The desktop's launcher, icon and MIME types.
launcher=$prefix/share/applications/quillfinder.desktop
[[ -f $launcher ]] || fail "no launcher under the prefix"
grep -qx 'Exec=qf --window --disc %f' "$launcher" || fail "the launcher does not start qf in its window"
grep -q '^MimeType=.*application/x-cue;' "$launcher" && grep -q '^MimeType=.*application/x-cd-image;' "$launcher" ||
  fail "the launcher does not take cue sheets and ISO images"
[[ -f $prefix/share/icons/hicolor/scalable/apps/quillfinder.svg ]] || fail "no icon under the prefix"
[[ -f $prefix/share/mime/packages/quillfinder.xml ]] || fail "no MIME types under the prefix"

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
