#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets from a small disc the disc builder makes, plain
# and packed: make-corpus.sh QFMKDISC OUTPUT_DIR. A seed of several files puts each behind a
# line "@@NAME" (see fuzz/memory_dos.h).
set -euo pipefail
tool=$1
out=$2
work="$out.work"
rm -rf "$out" "$work"
mkdir -p "$out" "$work/src/db/d" "$work/src/db/t"

src=$work/src
cat >"$src/disc.txt" <<'TXT'
title: Fuzz seed disc
header: A small disc for the fuzz seeds
database: db
search menu: Word | Author | Subject | Title
browse menu: Words | Authors | Subjects | Titles
TXT
printf 'code: DB\ntitle: Seed base\nkind: text\nprefix: SB\nexclude: an and the of\n' >"$src/db/database.txt"
printf 'Title: The first lamb\nAuthor: Smith, John Q\nAuthor: Jones, Ann\nSubject: Lambs; Fields\nID: SEED 1\nTable: A small table = t/small.tab\n\nThe lamb of the field ran to the lamb of the hill.\nA second line, with "quoted" words and hyphen-ated ones.\n' >"$src/db/d/001.txt"
printf 'Title: Second document\nAuthor: Smith, Jane\nSubject: Hills\n\nNothing but hills and a lamb here.\n' >"$src/db/d/002.txt"
printf 'Title: Third\n\nshort\n' >"$src/db/d/003.txt"
printf 'Title: A small table\n\nName   Count\n----   -----\nlamb       2\nhill       1\n' >"$src/db/t/small.tab"
cat >"$src/db/contents.txt" <<'TXT'
Part one
    doc: d/001.txt
    doc: d/002.txt
    Inner
        doc: d/003.txt
table: t/small.tab | A small table
figure: pic.ppm | A small picture
TXT
printf 'P3\n4 3\n255\n255 0 0  0 255 0  0 0 255  255 255 255\n0 0 0  128 128 128  255 255 0  0 255 255\n10 20 30  40 50 60  70 80 90  100 110 120\n' >"$src/db/pic.ppm"
printf '@topic 0   the welcome screen\nHelp for the first topic\n@page\nPage two\n@topic 9 the list\nPicking\n' >"$src/help.txt"
printf '@welcome\nWelcome to the seeds\n@banner\nSeed banner\n@exit\nGoodbye\n' >"$src/messages.txt"
printf 'Disclaimer text\n' >"$src/disclaim.txt"
printf 'Publisher text\n' >"$src/publish.txt"

"$tool" "$src" "$work/plain" >/dev/null
"$tool" "$src" "$work/packed" --packed >/dev/null

# seed TARGET NAME FILE...: one seed of the files (paths relative to the disc) of a disc folder.
seed() {
  local target=$1 name=$2 disc=$3
  shift 3
  mkdir -p "$out/$target"
  : >"$out/$target/$name"
  local first=1 f
  for f in "$@"; do
    [[ -f $disc/$f ]] || continue
    ((first)) || printf '\n' >>"$out/$target/$name"
    printf '@@%s\n' "$f" >>"$out/$target/$name"
    cat "$disc/$f" >>"$out/$target/$name"
    first=0
  done
}
# one TARGET NAME FILE: a seed that is the file's bytes alone.
one() {
  mkdir -p "$out/$1"
  [[ -f $3 ]] && cp "$3" "$out/$1/$2"
  return 0
}
listing() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

for layout in plain packed; do
  disc=$work/$layout
  real() { find "$disc" -ipath "$disc/$1" -type f | head -1; }
  seed catalogue "$layout" "$disc" MENUTEXT.DAT MENUTEXT.IDX
  mapfile -t files < <(listing "$disc")
  seed program "$layout" "$disc" "${files[@]}"
  for kind in words authors subjects titles; do
    f=$(cd "$disc" && find . -ipath "./DB/$kind.idx" | sed 's|^\./||')
    m=$(cd "$disc" && find . -ipath "./DB/$kind.mas" | sed 's|^\./||')
    [[ -n $f && -n $m ]] && seed dictionary "$layout-$kind" "$disc" "$f" "$m"
  done
  one help_messages "$layout-help" "$(real helptext)"
  one help_messages "$layout-messages" "$(real msgtext)"
  one disc_texts "$layout-search" "$(real search.dat)"
  one disc_texts "$layout-browse" "$(real browse.dat)"
  one disc_texts "$layout-exclude" "$(real DB/exclude.wrd)"
done
# The documents of the plain disc, one a seed; the packages of the packed one with the names.
for f in $(cd "$work/plain" && find QF -type f | sort); do
  one document_header "$(basename "$f")" "$work/plain/$f"
done
mapfile -t packages < <(cd "$work/packed" && find QF -type f | sort)
names=$(cd "$work/plain" && find QF -type f -printf '%f\n' | sort)
{ printf '%s\n' "$names"; } >"$work/names"
mkdir -p "$out/document_store"
{ cat "$work/names"; for f in "${packages[@]}"; do printf '\n@@%s\n' "$f"; cat "$work/packed/$f"; done; } \
  >"$out/document_store/packed"
# The pictures, read in rows from memory (first byte 01h) and from a file (81h).
mkdir -p "$out/picture"
for f in $(cd "$work/plain" && find . -iname '*.scf' | sort); do
  { printf '\001'; cat "$work/plain/$f"; } >"$out/picture/memory-$(basename "$f")"
  { printf '\201'; cat "$work/plain/$f"; } >"$out/picture/file-$(basename "$f")"
done
# The postings seeds: the words index with the lines to check.
for kind in words; do
  f=$(cd "$work/plain" && find . -ipath "./DB/$kind.idx" | sed 's|^\./||')
  m=$(cd "$work/plain" && find . -ipath "./DB/$kind.mas" | sed 's|^\./||')
  mkdir -p "$out/postings"
  for line in 'lamb of the' '"the lamb"' 'lamb[3] hill' 'field[2] lamb[1] hill'; do
    { printf '%s\n@@idx\n' "$line"; cat "$work/plain/$f"; printf '\n@@mas\n'; cat "$work/plain/$m"; } \
      >"$out/postings/$(printf '%s' "$line" | tr -c 'a-z0-9' '_')"
  done
done
# The website's search: a query and a page's terms over the words index as a site ships it.
mkdir -p "$out/site_search"
for line in 'lamb not hill' '"the lamb" or field' 'lamb [3] hill' 'la*'; do
  { printf '%s\n@@highlight\ngroups\n0 2 the lamb\n1 2 lamb hill\n@@text\nThe lamb of the\nfield ran to the lamb\n@@DB\\WORDS.IDX\n' "$line"
    cat "$(find "$work/plain" -ipath "*/DB/words.idx")"; printf '\n@@DB\\WORDS.MAS\n'; cat "$(find "$work/plain" -ipath "*/DB/words.mas")"
    printf '\n@@DB\\EXCLUDE.WRD\n'; cat "$(find "$work/plain" -ipath "*/DB/exclude.wrd")"; } \
    >"$out/site_search/$(printf '%s' "$line" | tr -c 'a-z0-9' '_')"
done
# A WAV file of CD audio: its format, then four frames of samples.
mkdir -p "$out/wav_file"
printf 'RIFF\x34\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\x10\x00\x00\x00abcdefghijklmnop' \
  >"$out/wav_file/cd-audio"
mkdir -p "$out/query_line" "$out/key_script"
for q in '0lamb of god' '0"the lamb"' '0lamb[3] hill' '0lam*' '1Smith, John Q' '2hills' '3first'; do
  printf '%s' "$q" >"$out/query_line/$(printf '%s' "$q" | tr -c 'a-z0-9' '_')"
done
# qf search --context: a query's words, then a document's text with hits across its lines.
mkdir -p "$out/search_context"
for q in 'lamb of god' 'lam*' '[lamb hill' 'still waters'; do
  printf '%s\nThe lamb of god\nwent up the hill; the lamb\nof god was still\nwaters, still waters.\n' "$q" \
    >"$out/search_context/$(printf '%s' "$q" | tr -c 'a-z0-9' '_')"
done
for k in 'Enter Enter C Enter @screen Esc' 'F1 Space Up Esc Alt-X y' '@ahead Down Down PgDn End Home x' 'Tab Shift-Tab F10 Ctrl-Home'; do
  printf '%s' "$k" >"$out/key_script/$(printf '%s' "$k" | tr -c 'a-zA-Z0-9' '_')"
done
# The volume walk: images of the plain disc from their volume descriptors on (sector 16), with
# Rock Ridge and Joliet names as the builder writes them, and with Joliet or ISO 9660 names only.
mkdir -p "$out/disc_volume"
volume_seed() { tail -c +32769 "$1" >"$out/disc_volume/$2"; }
if command -v xorriso >/dev/null; then
  xorriso -as mkisofs -quiet -R -J -no-pad -o "$work/named.iso" "$work/plain" 2>/dev/null && volume_seed "$work/named.iso" rock-ridge-joliet
  xorriso -as mkisofs -quiet --norock -J -no-pad -o "$work/joliet.iso" "$work/plain" 2>/dev/null && volume_seed "$work/joliet.iso" joliet
  xorriso -as mkisofs -quiet --norock -no-pad -o "$work/iso.iso" "$work/plain" 2>/dev/null && volume_seed "$work/iso.iso" iso-names
fi
# A volume made record by record: a file recorded in three extents (each record but the last
# flagged 80h, the file goes on), laid out of order and not in whole sectors.
byte() { printf "\\x$(printf %02x "$1")"; }
both32() {
  local v=$1
  byte $((v & 255)) && byte $((v >> 8 & 255)) && byte $((v >> 16 & 255)) && byte $((v >> 24 & 255))
  byte $((v >> 24 & 255)) && byte $((v >> 16 & 255)) && byte $((v >> 8 & 255)) && byte $((v & 255))
}
# iso_record NAME LENGTH EXTENT SIZE FLAGS (NAME as printf escapes, LENGTH bytes once printed)
iso_record() {
  local n=$2
  byte $((33 + n + (n % 2 == 0 ? 1 : 0))) && byte 0 && both32 "$3" && both32 "$4"
  printf '\x7e\x01\x02\x0c\x00\x00\x00' && byte "$5" && printf '\x00\x00\x01\x00\x00\x01' && byte "$n"
  printf "$1"
  if ((n % 2 == 0)); then byte 0; fi
}
iso=$out/disc_volume/multi-extent
{ printf '\x01CD001\x01'; head -c 149 /dev/zero; iso_record '\x00' 1 18 2048 2; } >"$iso"
truncate -s 2048 "$iso"
printf '\xffCD001\x01' >>"$iso"
truncate -s 4096 "$iso"
{
  iso_record '\x00' 1 18 2048 2
  iso_record '\x01' 1 18 2048 2
  iso_record 'MENUTEXT.IDX;1' 14 19 3 0
  iso_record 'BIG.DAT;1' 9 21 2100 128
  iso_record 'BIG.DAT;1' 9 20 5 128
  iso_record 'BIG.DAT;1' 9 19 3 0
} >>"$iso"
truncate -s 6144 "$iso"
printf 'idx' >>"$iso"
truncate -s 8192 "$iso"
printf 'piece' >>"$iso"
truncate -s 10240 "$iso"
for ((i = 0; i < 105; i++)); do printf 'the second piece '; done | head -c 2100 >>"$iso"
truncate -s 14336 "$iso"
# CHD images as chdman createcd packs them, a data track and a tone after a pregap (20 sectors
# in all): the plain disc's raw sectors with chdman's own choice of codecs; a small volume in
# 2048-byte sectors, all FLAC, and unpacked.
if command -v chdman >/dev/null && command -v sox >/dev/null && command -v xorriso >/dev/null; then
  mkdir -p "$out/chd_image" "$work/tiny"
  "$tool" "$src" "$work/chd.cue" >/dev/null
  sox -n -r 44100 -c 2 -b 16 -e signed -t raw "$work/tone.raw" synth 11760s sine 440 2>/dev/null
  audio='FILE "tone.raw" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:10\n'
  printf "FILE \"chd.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n$audio" >"$work/raw.cue"
  chdman createcd -i "$work/raw.cue" -o "$out/chd_image/chdman" >/dev/null 2>&1 || true
  printf 'idx' >"$work/tiny/MENUTEXT.IDX"
  xorriso -as mkisofs -quiet -R -no-pad -o "$work/tiny.iso" "$work/tiny" 2>/dev/null
  printf "FILE \"tiny.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n$audio" >"$work/tiny.cue"
  chdman createcd -i "$work/tiny.cue" -o "$out/chd_image/flac" -c cdfl >/dev/null 2>&1 || true
  chdman createcd -i "$work/tiny.cue" -o "$out/chd_image/unpacked" -c none >/dev/null 2>&1 || true
fi
printf "\x01\x00\x02" >"$out/disc_texts/printer-short"
printf "\x01\x00\x00\x00\x02\x00" >"$out/disc_texts/printer-full"
# Files as a disc argument names them: the head of an ISO 9660 image, of raw sectors, a sheet.
mkdir -p "$out/image_recognition"
if command -v xorriso >/dev/null; then
  head -c 40000 "$work/iso.iso" >"$out/image_recognition/iso" 2>/dev/null || true
fi
"$tool" "$src" "$work/raw.cue" >/dev/null && head -c 40000 "$work/raw.bin" >"$out/image_recognition/raw"
"$tool" "$src" "$work/raw2.cue" --mode2 --bin-per-track >/dev/null 2>&1 &&
  head -c 40000 "$work/raw2 (Track 1).bin" >"$out/image_recognition/raw-mode2" || true
cp "$work/raw.cue" "$out/image_recognition/cue-sheet"
iconv -f UTF-8 -t UTF-16 "$work/raw.cue" >"$out/image_recognition/cue-sheet-utf-16"

rm -rf "$work"

# Cue sheets over the cue_sheet target's BIN files: the layouts the disc builder writes (one BIN,
# a BIN a track, the audio first, mode 2) and one with every kind of gap.
mkdir -p "$out/cue_sheet"
printf 'FILE "a.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:25\n' >"$out/cue_sheet/one-bin"
printf 'FILE "a.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE "b.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n' >"$out/cue_sheet/dump"
printf 'FILE "b.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE "a.bin" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:00:10\n' >"$out/cue_sheet/audio-first"
printf 'REM gaps\r\nFILE "sub\\c.bin" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n    POSTGAP 00:00:10\r\nFILE b.bin BINARY\r\n  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 00:00:10\r\n    INDEX 01 00:00:12\r\n    INDEX 02 00:00:14\r\n' >"$out/cue_sheet/gaps"

# The image kinds' tables over their targets' companion files (see each target): CloneCD
# tables of one and of two sessions, cdrdao tables in the ways they are written, and Nero
# images and Alcohol descriptors made byte by byte, small.
be() { local n=$1 v=$2 i; for ((i = n - 1; i >= 0; i--)); do byte $(((v >> (8 * i)) & 255)); done; }
le() { local n=$1 v=$2 i; for ((i = 0; i < n; i++)); do byte $(((v >> (8 * i)) & 255)); done; }
zeros() { head -c "$1" /dev/zero; }
mkdir -p "$out/clonecd_image" "$out/cdrdao_toc" "$out/nrg_image" "$out/mds_image"
ccd_entry() {  # N POINT CONTROL PLBA [SESSION]
  printf '[Entry %s]\r\nSession=%s\r\nPoint=%s\r\nADR=0x01\r\nControl=%s\r\nTrackNo=0\r\nAMin=0\r\nASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\nPMin=0\r\nPSec=0\r\nPFrame=0\r\nPLBA=%s\r\n' \
    "$1" "${5:-1}" "$2" "$3" "$4"
}
{
  printf '[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=5\r\nSessions=1\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n[Session 1]\r\nPreGapMode=1\r\nPreGapSubC=0\r\n'
  ccd_entry 0 0xa0 0x04 4350; ccd_entry 1 0xa1 0x00 8850; ccd_entry 2 0xa2 0x00 40
  ccd_entry 3 0x01 0x04 0; ccd_entry 4 0x02 0x00 22
  printf '[TRACK 1]\r\nMODE=1\r\nINDEX 1=0\r\n[TRACK 2]\r\nMODE=0\r\nINDEX 0=20\r\nINDEX 1=22\r\n'
} >"$out/clonecd_image/one-session"
{
  printf '[CloneCD]\nVersion=3\n[Disc]\nSessions=2\n'
  ccd_entry 0 0x01 0x00 0; ccd_entry 1 0xa2 0x00 15; ccd_entry 2 0x02 0x04 11565 2; ccd_entry 3 0xa2 0x04 11590 2
  printf '[TRACK 2]\nMODE=2\nINDEX 1=11565\n[CDText]\nEntries=1\nEntry 0=80 00 00 00 51 75 69 6c 6c 00 00 00\n'
} >"$out/clonecd_image/two-sessions"
printf 'CD_ROM\n\n// Track 1\nTRACK MODE1_RAW\nNO COPY\nFILE "a.bin" 00:00:00 00:00:20\n\n// Track 2\nTRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nFILE "a.bin" 00:00:20 00:00:20\nSTART 00:00:02\n' \
  >"$out/cdrdao_toc/one-file"
printf 'CD_ROM_XA\nCATALOG "0000000000000"\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n    TITLE "A \\"disc\\""\n    SIZE_INFO { 0, 1, 2 }\n  }\n}\n\nTRACK MODE2_RAW RW\nDATAFILE "a.bin" 00:00:20 // length in bytes: 47040\n\nTRACK AUDIO\nISRC "GBAAA0000001"\nCD_TEXT { LANGUAGE 0 { TITLE "\\101" } }\nFILE "a.bin" #47040 0 00:00:18\nSTART 00:00:02\nINDEX 00:00:05\n' \
  >"$out/cdrdao_toc/as-read"
printf 'CD_ROM\nTRACK MODE1\nPREGAP 00:00:02\nDATAFILE "d.iso" #4096 36864\nTRACK MODE2_FORM_MIX\nZERO MODE2_FORM_MIX 00:00:01\nSTART\nTRACK AUDIO\nPREGAP 00:02:00\nFILE "b.wav" 588 2352\nAUDIOFILE "c.cdr" 0\nSILENCE 588\n' \
  >"$out/cdrdao_toc/cooked"
# Nero: two sectors of user data (mode 00h) and one of audio (07h).
nrg_sectors() { printf '\001CD001'; zeros $((2 * 2048 - 6)); zeros 2352; }
cue_point() { byte "$1"; byte "$2"; byte "$3"; byte 0; be 4 "$4"; }  # CONTROL TRACK INDEX ADDRESS
nrg_chunk() { printf '%s' "$1"; be 4 "$(wc -c <"$2")"; cat "$2"; }
tmp=$out/nrg_image.work
mkdir -p "$tmp"
for version in 2 1; do
  w=$((version == 2 ? 8 : 4)) lead=$((version == 2 ? 0 : 150))
  { cue_point 0x41 0 0 $((lead - 150)); cue_point 0x41 1 0 $((lead - 150)); cue_point 0x41 1 1 $lead
    cue_point 0x01 2 0 $((lead + 2)); cue_point 0x01 2 1 $((lead + 2)); cue_point 0x01 0xAA 1 $((lead + 3)); } >"$tmp/cues"
  { be 4 $((22 + 2 * (18 + 3 * w))); zeros 14; be 2 1; byte 1; byte 2
    zeros 12; be 2 2048; byte 0; byte 0; byte 0; byte 1; be $w 0; be $w 0; be $w 4096
    zeros 12; be 2 2352; byte 7; byte 0; byte 0; byte 1; be $w 4096; be $w 4096; be $w 6448; } >"$tmp/dao"
  be 4 2 >"$tmp/sinf"
  be 4 1 >"$tmp/mtyp"
  : >"$tmp/end"
  name=$([[ $version == 2 ]] && echo "version-2" || echo "version-1")
  { nrg_sectors; nrg_chunk "$([[ $version == 2 ]] && echo CUEX || echo CUES)" "$tmp/cues"
    nrg_chunk "$([[ $version == 2 ]] && echo DAOX || echo DAOI)" "$tmp/dao"
    nrg_chunk SINF "$tmp/sinf"; nrg_chunk MTYP "$tmp/mtyp"; nrg_chunk 'END!' "$tmp/end"
    if [[ $version == 2 ]]; then printf NER5; be 8 6448; else printf NERO; be 4 6448; fi; } >"$out/nrg_image/$name"
done
{ be 8 0; be 8 4096; be 4 0; be 4 0; be 8 0; be 8 4096; be 8 2352; be 4 7; be 4 2; be 8 0; } >"$tmp/etn2"
{ nrg_sectors; nrg_chunk ETN2 "$tmp/etn2"; nrg_chunk 'END!' "$tmp/end"; printf NER5; be 8 6448; } >"$out/nrg_image/one-at-a-time"
rm -rf "$tmp"
# Alcohol: the head, one session, the entries of points A0h, A1h, A2h and of the tracks, their
# extra blocks, the footer and the name. mds_track MODE SIZE START OFFSET EXTRA FOOTER POINT
mds_head() { printf 'MEDIA DESCRIPTOR'; byte 1; byte 3; le 2 0; le 2 1; zeros 58; le 4 88; le 4 0; }
mds_session() { le 4 -150; le 4 "$1"; le 2 1; byte $((3 + $2)); byte 3; le 2 1; le 2 "$2"; le 4 0; le 4 112; }  # END TRACKS
mds_point() { byte 0; byte 0; byte 0x14; byte 0; byte "$1"; zeros 75; }
mds_track() {
  byte "$1"; byte 0; byte 0x14; byte 0; byte "$7"; zeros 7; le 4 "$5"; le 2 "$2"; zeros 18
  le 4 "$3"; le 8 "$4"; le 4 1; le 4 "$6"; zeros 24
}
{ mds_head; mds_session 40 2; mds_point 0xA0; mds_point 0xA1; mds_point 0xA2
  mds_track 0xAA 2352 0 0 512 528 1; mds_track 0xA9 2352 20 47040 520 528 2
  le 4 150; le 4 20; le 4 0; le 4 20; le 4 544; le 4 0; zeros 8; printf '*.mdf\0'; } >"$out/mds_image/two-tracks"
{ mds_head; mds_session 30 1; mds_point 0xA0; mds_point 0xA1; mds_point 0xA2
  mds_track 0xAC 2048 0 0 432 440 1; le 4 150; le 4 30; le 4 456; le 4 1; zeros 8
  for c in o t h e r . m d f; do printf '%s\0' "$c"; done; zeros 2; } >"$out/mds_image/wide-name"
# The forms a dump comes in: BINs named in another case, by a Windows path, a missing audio
# BIN, a link that leads out; CR-only and UTF-16 text.
printf 'FILE "A.BIN" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE "C:\\dumps\\mixed.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\nFILE "gone.bin" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n' >"$out/cue_sheet/collected"
printf 'FILE "a.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE "out.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n' >"$out/cue_sheet/link-out"
printf 'FILE "a.bin" BINARY\r  TRACK 01 MODE1/2352\r    INDEX 01 00:00:00\r' >"$out/cue_sheet/cr-only"
printf 'FILE "a.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' | iconv -f UTF-8 -t UTF-16 >"$out/cue_sheet/utf-16"

# Console fonts: the host's own where it has them (compressed and not), and a small font of
# each version made here, so that the target starts from whole fonts either way.
mkdir -p "$out/console_font"
for f in /usr/share/consolefonts/Lat15-VGA16.psf.gz /usr/share/consolefonts/FullGreek-VGA16.psf.gz; do
  [[ -f $f ]] || continue
  cp "$f" "$out/console_font/"
  gzip -dc "$f" >"$out/console_font/$(basename "$f" .gz)"
done
{ printf '\x36\x04\x02\x10'; head -c 4096 /dev/zero | tr '\0' '\x55'; for ((i = 0; i < 256; i++)); do printf "\\x$(printf %02x $((i < 128 ? i : 63)))\x00\xff\xff"; done; } >"$out/console_font/psf1-table"
{ printf '\x72\xb5\x4a\x86\x00\x00\x00\x00\x20\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x10\x00\x00\x00\x10\x00\x00\x00\x08\x00\x00\x00'
  head -c 32 /dev/zero; printf 'A\xce\x91\xff\xe2\x95\x94\xfee\xcc\x81\xff'; } >"$out/console_font/psf2-table"
