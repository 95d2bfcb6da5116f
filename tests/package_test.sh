#!/usr/bin/env bash
# package_test.sh BUILD_DIR: cpack makes a Debian package that holds qf, qfmkdisc, the demo disc,
# the manual pages, the README, the copyright file, the changelog and the host modules, depends
# on the libraries they use, and passes lintian without an error or a warning.
set -euo pipefail
build=$1
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  echo "dpkg-deb or dpkg-shlibdeps is not installed: skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/qf ./usr/bin/qfmkdisc ./usr/share/quillfinder/demo-disc/MENUTEXT.DAT \
         ./usr/share/man/man1/qf.1.gz ./usr/share/man/man1/qfmkdisc.1.gz ./usr/share/doc/quillfinder/README.md \
         ./usr/share/doc/quillfinder/copyright ./usr/share/doc/quillfinder/changelog.gz \
         ./usr/lib/quillfinder/modules/qf-picture-window.so ./usr/lib/quillfinder/modules/qf-sound-output.so \
         ./usr/lib/quillfinder/modules/qf-pdf-printout.so ./usr/lib/quillfinder/modules/qf-terminal-picture.so; do
  grep -q " $f\$" <<<"$contents" || fail "the package has no $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
# The modules' libraries count as well as qf's own.
for lib in libncursesw6 libcairo2 libsdl2-2.0-0 libchafa0 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
# Debian's own checks of a package: no error and no warning.
if command -v lintian >/dev/null; then
  status=0
  findings=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
  findings=$(grep -v '^running with root privileges' <<<"$findings" || true)
  [[ $status == 0 && -z $findings ]] || fail "lintian: $findings"
else
  echo "lintian is not installed: its checks skipped"
fi
# What it holds runs: the packaged qf reads the packaged demo disc.
dpkg-deb -x "$deb" "$work/root"
mkdir "$work/home"
out=$("$work/root/usr/bin/qf" --headless --home "$work/home" --keys "") || fail "the packaged qf failed: $out"
grep -q "Welcome to Quillfinder" <<<"$out" || fail "no welcome screen from the packaged qf: $out"
"$work/root/usr/bin/qf" --headless --home "$work/home" --printer "LPT1=pdf:$work/table.pdf" \
  --keys "Enter Enter Enter C Enter F7 Esc" >/dev/null || fail "the packaged qf failed to print"
[[ $(head -c 5 "$work/table.pdf" 2>/dev/null) == "%PDF-" ]] || fail "the packaged qf wrote no PDF (no PDF module found)"
echo "package clean: $(basename "$deb")"
