#!/usr/bin/env bash
# hostile_cue_sheets.sh QF QFMKDISC: makes cue sheets as an attacker would (more than 99 tracks,
# INDEX times running backwards, a FIFO, a device or a folder for a BIN file, a missing BIN file,
# names with "..", absolute names and NUL, links that lead out of the sheet's folder at a BIN or at
# a folder on the way, names that answer in two cases, Windows paths, CR-only and UTF-16 text,
# times at the end of any disc, a sheet too large) and
# runs each through the whole program: qf list, qf search, qf show and a headless start. Each
# must end at once with its status (2 and a reason for a sheet that cannot be read), and, in a
# sanitized build, without any report of the sanitizers (leaks included).
set -euo pipefail
qf=$1
qfmkdisc=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
failures=0
fail() { echo "hostile cue sheets: $*" >&2; failures=$((failures + 1)); }

# A small disc whose data track the sheets point at.
mkdir -p "$work/src/db"
printf 'database: db\n' >"$work/src/disc.txt"
printf 'code: DB\ntitle: Hostile sheets\nkind: text\n' >"$work/src/db/database.txt"
printf 'doc: a.txt\n' >"$work/src/db/contents.txt"
printf 'Title: Alpha\n\nalpha beta\n' >"$work/src/db/a.txt"
"$qfmkdisc" "$work/src" "$work/disc.cue" --bin-per-track >/dev/null
data='FILE "disc (Track 1).bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'

mkfifo "$work/fifo.bin"
mkdir -p "$work/elsewhere"
cp "$work/disc (Track 1).bin" "$work/elsewhere/good.bin"
ln -s "$work/elsewhere/good.bin" "$work/planted.bin"
ln -s "$work/elsewhere" "$work/linked"
ln -s / "$work/up"
printf 'x' >"$work/twice.bin"
printf 'x' >"$work/TWICE.BIN"
mkdir "$work/folder.bin"
ln -s /dev/zero "$work/zero.bin"
sheet() { printf "$2" >"$work/$1.cue"; }
tracks() {  # tracks N: N audio tracks after the data track, numbered on past 99
  printf "$data"
  printf 'FILE "disc (Track 1).bin" BINARY\n'
  for ((t = 2; t <= $1; t++)); do printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:00:00\n' "$t" $((t % 100)); done
}
tracks 120 >"$work/many-tracks.cue"
sheet backwards "$data"'  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n    INDEX 01 00:01:00\n'
sheet fifo 'FILE fifo.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
sheet device 'FILE zero.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
sheet folder 'FILE folder.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
sheet missing "$data"'FILE "disc (Track 9).bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n'
sheet dotdot 'FILE "../disc (Track 1).bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
sheet absolute 'FILE "/etc/passwd" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
printf 'FILE "disc (Track 1).bin\0x" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >"$work/nul.cue"
sheet end-of-disc "$data"'  TRACK 02 AUDIO\n    PREGAP 99:59:74\n    INDEX 01 99:59:74\n    POSTGAP 99:59:74\n'
sheet past-the-bin "$data"'  TRACK 02 AUDIO\n    INDEX 01 90:00:00\n'
sheet gaps-everywhere "$data"'FILE "disc (Track 1).bin" BINARY\n  TRACK 02 AUDIO\n    PREGAP 99:00:00\n    INDEX 01 00:00:00\n    POSTGAP 99:00:00\n  TRACK 03 MODE1/2352\n    PREGAP 99:00:00\n    INDEX 01 00:00:01\n'
sheet link-out 'FILE planted.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
sheet folder-link 'FILE linked/good.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
printf 'FILE "up%s/elsewhere/good.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' "$work" >"$work/root-link.cue"
sheet case-clash 'FILE Twice.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
sheet windows 'FILE "C:\\dumps\\DISC (TRACK 1).BIN" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
printf "$data" | tr '\n' '\r' >"$work/cr-only.cue"
printf "$data" | iconv -f UTF-8 -t UTF-16 >"$work/utf-16.cue"
head -c 300000 /dev/urandom >"$work/huge.cue"
head -c 3000 /dev/urandom >"$work/noise.cue"

# sheet, and the reason the commands give ("" for a sheet that is read).
cases=(
  "many-tracks|many-tracks.cue: line 201: track number 100 is not 1 to 99"
  "backwards|backwards.cue: the INDEX times run backwards in track 2 (00:01:00 after 00:05:00)"
  "fifo|fifo.bin is not a regular file"
  "device|zero.bin, named by device.cue, is a link that leads out of its folder"
  "folder|folder.bin is not a regular file"
  "missing|"
  "dotdot|dotdot.cue: the file ../disc (Track 1).bin does not lie in the cue sheet's folder"
  "absolute|absolute.cue names /etc/passwd, which is not beside it"
  "nul|nul.cue is not a cue sheet: its line 1 holds the byte 00h"
  "link-out|planted.bin, named by link-out.cue, is a link that leads out of its folder"
  "folder-link|linked/good.bin, named by folder-link.cue, lies through linked, a link that leads out"
  "root-link|named by root-link.cue, lies through up, a link that leads out of root-link.cue's folder"
  "case-clash|case-clash.cue names Twice.bin, and TWICE.BIN and twice.bin both answer it"
  "windows|"
  "cr-only|"
  "utf-16|"
  "end-of-disc|"
  "past-the-bin|"
  "gaps-everywhere|"
  "huge|huge.cue is too large to be a cue sheet"
  "noise|"
)

sanitizer_report() { grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: .*Sanitizer' "$1"; }

for c in "${cases[@]}"; do
  name=${c%%|*}
  reason=${c#*|}
  cue=$work/$name.cue
  for command in list "search alpha" "show DB000.txt"; do
    read -r -a words <<<"$command"
    set +e
    timeout 30 "$qf" "${words[0]}" --disc "$cue" "${words[@]:1}" >"$work/out" 2>&1
    status=$?
    set -e
    if ((status == 124)); then fail "$name: qf $command did not end"; continue; fi
    sanitizer_report "$work/out" && fail "$name: qf $command: $(cat "$work/out")"
    if [[ -n $reason ]]; then
      ((status == 2)) || fail "$name: qf $command ended with status $status"
      grep -qF -- "$reason" "$work/out" || fail "$name: qf $command said: $(head -c 300 "$work/out")"
    elif ((status > 2)); then
      fail "$name: qf $command ended with status $status"
    fi
  done
  set +e
  timeout 30 "$qf" --headless --home "$work" --disc "$cue" --keys "Enter @screen Enter" >"$work/out" 2>&1
  status=$?
  set -e
  if ((status == 124)); then fail "$name: the headless start did not end"; continue; fi
  sanitizer_report "$work/out" && fail "$name: headless start: $(cat "$work/out")"
  ((status <= 2)) || fail "$name: the headless start ended with status $status"
  if [[ -n $reason && ${#reason} -le 76 ]]; then
    grep -qF -- "$reason" "$work/out" || fail "$name: the not-a-disc screen does not say why"
  fi
done
((failures == 0)) || exit 1
echo "hostile cue sheets: ${#cases[@]} sheets, no finding"
