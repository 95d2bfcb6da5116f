#!/usr/bin/env bash
# package_test.sh BUILD_DIR: cpack makes the program's Debian package, which holds qf, qfmkdisc,
# the demo disc, the manual pages, the documentation, the bash completion of both commands, the
# copyright file and the changelog, and
# depends only on what qf and qfmkdisc need to start, and a package for each kind of host
# module, which depends on its libraries; the program recommends those and xorriso. Each
# passes lintian without an error or a warning, and what they hold runs.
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
deb() { ls "$work/$1"_*.deb 2>/dev/null || fail "no package $1: $(ls "$work")"; }
main=$(deb quillfinder)
contents=$(dpkg-deb -c "$main")
for f in ./usr/bin/qf ./usr/bin/qfmkdisc ./usr/share/quillfinder/demo-disc/MENUTEXT.DAT \
         ./usr/share/man/man1/qf.1.gz ./usr/share/man/man1/qfmkdisc.1.gz ./usr/share/doc/quillfinder/README.md ./usr/share/doc/quillfinder/docs/user-guide.md \
         ./usr/share/doc/quillfinder/copyright ./usr/share/doc/quillfinder/changelog.gz \
         ./usr/share/bash-completion/completions/qf ./usr/share/bash-completion/completions/qfmkdisc; do
  grep -q " $f\$" <<<"$contents" || fail "quillfinder has no $f"
done
grep -q 'modules/' <<<"$contents" && fail "quillfinder holds a host module: $(grep modules/ <<<"$contents")"
# The program starts on the C and C++ libraries, the terminal's, the disc readers' and zlib (the
# console fonts of the window are gzipped): no
# window, sound, PDF, picture or codec library comes with it.
depends=$(dpkg-deb -f "$main" Depends)
for lib in libncursesw6 libcdio libiso9660 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "quillfinder does not depend on $lib: $depends"
done
for lib in libsdl2 libcairo libchafa libx11 libglib libsndfile libpng libzstd libflac liblzma libfontconfig; do
  grep -q "$lib" <<<"$depends" && fail "quillfinder depends on $lib: $depends"
done
recommends=$(dpkg-deb -f "$main" Recommends)
# Each module's package: its modules, the libraries they use, the program it belongs to.
while read -r package modules libs; do
  grep -q "$package" <<<"$recommends" || fail "quillfinder does not recommend $package: $recommends"
  d=$(deb "$package")
  # The listing is taken whole first: grep -q leaving a pipe early would fail it under pipefail.
  held=$(dpkg-deb -c "$d")
  for m in ${modules//,/ }; do
    grep -q " ./usr/lib/quillfinder/modules/$m.so\$" <<<"$held" || fail "$package has no $m.so"
  done
  dep=$(dpkg-deb -f "$d" Depends)
  for lib in quillfinder ${libs//,/ }; do
    grep -q "$lib" <<<"$dep" || fail "$package does not depend on $lib: $dep"
  done
done <<'PACKAGES'
quillfinder-window qf-picture-window,qf-sound-output libsdl2
quillfinder-pdf qf-pdf-printout libcairo2
quillfinder-figures qf-terminal-picture libchafa0
quillfinder-export qf-file-encoders libsndfile1,libpng16
quillfinder-chd qf-chd-codecs libzstd1,zlib1g
PACKAGES
grep -q xorriso <<<"$recommends" || fail "quillfinder does not recommend xorriso: $recommends"
# Debian's own checks of a package: no error and no warning.
if command -v lintian >/dev/null; then
  status=0
  findings=$(lintian --fail-on error,warning "$work"/*.deb 2>&1) || status=$?
  findings=$(grep -v '^running with root privileges' <<<"$findings" || true)
  [[ $status == 0 && -z $findings ]] || fail "lintian: $findings"
else
  echo "lintian is not installed: its checks skipped"
fi
# What they hold runs: the packaged qf reads the packaged demo disc, alone and with its modules.
dpkg-deb -x "$main" "$work/root"
mkdir "$work/home"
out=$("$work/root/usr/bin/qf" --headless --home "$work/home" --keys "") || fail "the packaged qf failed: $out"
grep -q "Welcome to Quillfinder" <<<"$out" || fail "no welcome screen from the packaged qf: $out"
for d in "$work"/quillfinder-*.deb; do dpkg-deb -x "$d" "$work/root"; done
"$work/root/usr/bin/qf" --headless --home "$work/home" --printer "LPT1=pdf:$work/table.pdf" \
  --keys "Enter Enter Enter C Enter F7 Esc" >/dev/null || fail "the packaged qf failed to print"
[[ $(head -c 5 "$work/table.pdf" 2>/dev/null) == "%PDF-" ]] || fail "the packaged qf wrote no PDF (no PDF module found)"
echo "packages clean: $(cd "$work" && ls ./*.deb | tr '\n' ' ')"
