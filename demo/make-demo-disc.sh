#!/usr/bin/env bash
# Builds the demo disc: make-demo-disc.sh QFMKDISC OUTPUT_DIR [--packed]
#
# The disc's source is made afresh beside OUTPUT_DIR (OUTPUT_DIR.source) from the
# hand-written files in demo/source and from two public-domain texts that Debian
# packages: the King James Bible (bible-kjv) and The Devil's Dictionary (dict-devil). Its
# figures are charts drawn here from those texts, lettered with the netpbm tools (netpbm).
# Readings of a few passages, spoken by espeak-ng, go on the audio track: the disc is
# also built as a cue sheet with its BIN file, OUTPUT_DIR.cue and OUTPUT_DIR.bin, whose
# audio track a folder disc is given with `qf --disc OUTPUT_DIR --audio OUTPUT_DIR.cue`.
set -euo pipefail
tool=$1
out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
src="$out.source"

command -v pbmtext >/dev/null || { echo "make-demo-disc.sh: the netpbm tools (package netpbm) are missing" >&2; exit 1; }
command -v bible >/dev/null || { echo "make-demo-disc.sh: the bible program (package bible-kjv) is missing" >&2; exit 1; }
devil_dict=/usr/share/dictd/devil.dict.dz
devil_index=/usr/share/dictd/devil.index
[[ -r $devil_dict && -r $devil_index ]] || { echo "make-demo-disc.sh: The Devil's Dictionary (package dict-devil) is missing" >&2; exit 1; }

rm -rf "$src"
mkdir -p "$src"
cp -R "$here/source/." "$src/"

# --- The King James Bible: a document per chapter and per book, and two tables. ---
bible -f Gen1:1-Rev22:21 | LC_ALL=C awk -v dir="$src/kjv" '
BEGIN {
  n = split("Genesis|Exodus|Leviticus|Numbers|Deuteronomy|Joshua|Judges|Ruth|1 Samuel|2 Samuel|" \
            "1 Kings|2 Kings|1 Chronicles|2 Chronicles|Ezra|Nehemiah|Esther|Job|Psalms|Proverbs|" \
            "Ecclesiastes|Song of Solomon|Isaiah|Jeremiah|Lamentations|Ezekiel|Daniel|Hosea|Joel|" \
            "Amos|Obadiah|Jonah|Micah|Nahum|Habakkuk|Zephaniah|Haggai|Zechariah|Malachi|" \
            "Matthew|Mark|Luke|John|Acts|Romans|1 Corinthians|2 Corinthians|Galatians|Ephesians|" \
            "Philippians|Colossians|1 Thessalonians|2 Thessalonians|1 Timothy|2 Timothy|Titus|" \
            "Philemon|Hebrews|James|1 Peter|2 Peter|1 John|2 John|3 John|Jude|Revelation", names, "|")
  books = 0; abbr = ""
}
function testament(b) { return b <= 39 ? "The Old Testament" : "The New Testament" }
function book_dir(b) { return sprintf("%s/%02d", dir, b) }
function close_chapter() {
  if (chapter_file != "") close(chapter_file)
  chapter_file = ""
}
function start_chapter(b, c,    f) {
  close_chapter()
  chapter_file = sprintf("%s/%03d.txt", book_dir(b), c)
  printf "Title: %s %d\nSubject: %s; %s\nID: KJV %s %d\n", names[b], c, testament(b), names[b], names[b], c > chapter_file
  if (c == 1) {
    printf "Table: The books of the Bible = books.tab\n" > chapter_file
    printf "Table: The chapters of %s = %02d/chapters.tab\n", names[b], b > chapter_file
  }
  if (b == 1 && c == 1) printf "Text: About this text = about.txt\n" > chapter_file
  printf "\n" > chapter_file
}
{
  ref = $1
  i = 1
  if (substr(ref, 1, 1) ~ /[0-9]/) i = 2
  while (substr(ref, i, 1) ~ /[A-Za-z]/) i++
  a = substr(ref, 1, i - 1)
  split(substr(ref, i), cv, ":")
  c = cv[1] + 0; v = cv[2] + 0
  text = substr($0, length(ref) + 2)
  if (a != abbr) {
    if (books > 0) close(book_file)
    abbr = a; books++; b = books; chapter = 0
    system("mkdir -p \"" book_dir(b) "\"")
    book_file = book_dir(b) "/book.txt"
    printf "Title: %s, the whole book\nSubject: %s; %s\nID: KJV %s\n", names[b], testament(b), names[b], names[b] > book_file
    printf "Table: The books of the Bible = books.tab\n" > book_file
    printf "Table: The chapters of %s = %02d/chapters.tab\n", names[b], b > book_file
    printf "Figure: The verses of each book, as a chart = chart.ppm\n\n" > book_file
    printf "THE BOOK OF %s\n", toupper(names[b]) > book_file
    chapters[b] = 0; verses[b] = 0; words[b] = 0
  }
  if (c != chapter) {
    chapter = c
    chapters[b] = c
    start_chapter(b, c)
    printf "\nCHAPTER %d\n\n", c > book_file
    opening[b, c] = text
  }
  if (b in firstverse) {} else firstverse[b] = text
  verses[b]++; cverses[b, c]++
  nw = split(text, tmp, " ")
  words[b] += nw; cwords[b, c] += nw
  line = verse(v, text)
  print line > chapter_file
  print line > book_file
}
# A verse wrapped at 79 columns, its lines after the first indented under its text.
function verse(v, text,    out, lead, line, n, words, i) {
  lead = sprintf("%" (length(v "") + 1) "s", "")
  n = split(text, words, " ")
  line = v
  out = ""
  for (i = 1; i <= n; i++) {
    if (length(line) + 1 + length(words[i]) > 79) { out = out line "\n"; line = lead words[i] }
    else line = line " " words[i]
  }
  return out line
}
function cut(s, w) { return length(s) > w ? substr(s, 1, w - 3) "..." : s }
END {
  close_chapter(); close(book_file)
  t = dir "/books.tab"
  printf "Title: The books of the Bible, with their chapters, verses and words\n\n" > t
  printf "%-3s %-16s %-8s %8s %7s %7s  %s\n", "No.", "Book", "Part", "Chapters", "Verses", "Words", "Opening words" > t
  printf "%-3s %-16s %-8s %8s %7s %7s  %s\n", "---", "----", "----", "--------", "------", "-----", "-------------" > t
  for (b = 1; b <= books; b++) {
    printf "%3d %-16s %-8s %8d %7d %7d  %s\n", b, names[b], b <= 39 ? "Old" : "New", chapters[b], verses[b], words[b], cut(firstverse[b], 70) > t
    tv += verses[b]; tw += words[b]; tc += chapters[b]
  }
  printf "%-3s %-16s %-8s %8d %7d %7d\n", "", "All books", "", tc, tv, tw > t
  close(t)
  for (b = 1; b <= books; b++) {
    t = book_dir(b) "/chapters.tab"
    printf "Title: The chapters of %s, with their verses, words and opening words\n\n", names[b] > t
    printf "%-7s %6s %6s  %s\n", "Chapter", "Verses", "Words", "Opening words" > t
    printf "%-7s %6s %6s  %s\n", "-------", "------", "-----", "-------------" > t
    for (c = 1; c <= chapters[b]; c++) printf "%7d %6d %6d  %s\n", c, cverses[b, c], cwords[b, c], cut(opening[b, c], 90) > t
    close(t)
  }
  # A chart of the verses of each book: a bar a book, the Old Testament in blue.
  t = dir "/chart.ppm"
  maxv = 0
  for (b = 1; b <= books; b++) if (verses[b] > maxv) maxv = verses[b]
  printf "P3\n320 240\n255\n" > t
  for (y = 0; y < 240; y++) {
    row = ""
    for (x = 0; x < 320; x++) {
      px = "255 255 255"
      if (y >= 20 && y < 220 && (220 - y) % 40 == 0 && x >= 24 && x < 296) px = "210 210 210"
      k = int((x - 28) / 4) + 1
      if (x >= 28 && k <= books && (x - 28) % 4 != 3 && y < 220 && y >= 220 - int(verses[k] * 200 / maxv))
        px = k <= 39 ? "40 80 200" : "200 40 40"
      if ((y == 220 && x >= 24 && x < 296) || (x == 24 && y >= 16 && y <= 220)) px = "0 0 0"
      row = row (x ? " " : "") px
    }
    print row > t
  }
  close(t)
  # A map of every chapter: a row a book (Genesis at the top), a cell a chapter, the darker
  # the more verses it has; the testaments apart, ticks every ten chapters.
  t = dir "/map.ppm"
  maxc = 0
  for (b = 1; b <= books; b++) for (c = 1; c <= chapters[b]; c++) if (cverses[b, c] > maxc) maxc = cverses[b, c]
  printf "P3\n640 480\n255\n" > t
  for (y = 0; y < 480; y++) {
    b = 0
    yy = y - 38
    if (yy >= 234) yy -= 6
    if (y >= 38 && yy >= 0 && yy % 6 != 5 && int(yy / 6) < books) b = int(yy / 6) + 1
    if (b > 39 && y < 38 + 234 + 6) b = 0
    row = ""
    for (x = 0; x < 640; x++) {
      px = "255 255 255"
      c = int((x - 20) / 4) + 1
      if (b && x >= 20 && (x - 20) % 4 != 3 && c <= chapters[b]) {
        f = sqrt(cverses[b, c] / maxc)
        px = int(255 - 150 * f) " " int(235 - 225 * f) " " int(160 - 150 * f)
      } else if (y >= 30 && y < 35 && x >= 20 && (x - 20) % 40 == 36) px = "96 96 96"
      else if (y == 35 && x >= 20 && x < 620) px = "96 96 96"
      row = row (x ? " " : "") px
    }
    print row > t
  }
  close(t)
  o = dir "/contents.txt"
  print "table: books.tab | The books of the Bible, with their chapters, verses and words" > o
  print "figure: chart.ppm | A chart of the verses in each book of the Bible, the Old Testament in blue and the New Testament in red" > o
  print "figure: map.ppm | A map of every chapter of the Bible: a row for each book, a cell for each chapter, darker for more verses" > o
  for (b = 1; b <= books; b++) {
    if (b == 1) print "The Old Testament" > o
    if (b == 40) print "The New Testament" > o
    printf "    %s\n", names[b] > o
    printf "        doc: %02d/book.txt | %s, the whole book\n", b, names[b] > o
    printf "        table: %02d/chapters.tab | The chapters of %s: a table of the verses and words of each chapter, with the opening words of its first verse\n", b, names[b] > o
    for (c = 1; c <= chapters[b]; c++) printf "        doc: %02d/%03d.txt\n", b, c > o
  }
  close(o)
}'

cat >"$src/kjv/about.txt" <<'EOF'
Title: About this text
Figure: A map of every chapter, darker for more verses = map.ppm

The text of this database is the Authorized (King James) Version of the
Bible of 1611, in the form that Debian's bible-kjv-text package carries it.
It is in the public domain.

Each chapter is a document of its own, and each book is a document too, so
that a search can find a chapter or a whole book. The contents list the
books by testament; each book lists its chapters.
EOF

# --- The Devil's Dictionary: a document per entry, the contents by letter. ---
zcat "$devil_dict" >"$src/devil.dict"
LC_ALL=C awk -F '\t' -v dir="$src/devil" -v dict="$src/devil.dict" '
BEGIN {
  b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  for (i = 1; i <= 64; i++) val[substr(b64, i, 1)] = i - 1
  # Read the whole dictionary text once.
  while ((getline line < dict) > 0) text = text line "\n"
  close(dict)
  speech["n."] = "Noun"; speech["v."] = "Verb"; speech["v.t."] = "Transitive verb"
  speech["v.i."] = "Intransitive verb"; speech["adj."] = "Adjective"; speech["adv."] = "Adverb"
  speech["pp."] = "Past participle"; speech["p.p."] = "Past participle"; speech["pron."] = "Pronoun"
  speech["prep."] = "Preposition"; speech["conj."] = "Conjunction"; speech["interj."] = "Interjection"
  speech["x."] = "Letter"
}
function decode(s,    i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 64 + val[substr(s, i, 1)]; return v }
function titlecase(s,    out, i, ch, up) {
  s = tolower(s); out = ""; up = 1
  for (i = 1; i <= length(s); i++) {
    ch = substr(s, i, 1)
    out = out (up ? toupper(ch) : ch)
    up = (ch == " " || ch == "-")
  }
  return out
}
$1 == "00databaseinfo" {
  body = substr(text, decode($2) + 1, decode($3))
  gsub(/http:[^ \n]*/, "the original text of the dict-devil package", body)
  f = dir "/preface.txt"
  printf "Title: About The Devil'"'"'s Dictionary and this text\nAuthor: Bierce, Ambrose\nSubject: Preface\n" > f
  printf "Figure: The entries under each letter, as a chart = letters.ppm\n\n%s", body > f
  close(f)
  next
}
$1 ~ /^00/ { next }
{
  body = substr(text, decode($2) + 1, decode($3))
  first = body; sub(/\n.*/, "", first)
  # The headword: before the first comma or double blank and any lower-case part of speech.
  head = first; sub(/,.*/, "", head); sub(/  .*/, "", head); sub(/ [a-z].*$/, "", head); sub(/[.?]+$/, "", head)
  pos = first; sub(/^[^,]*, */, "", pos); sub(/  .*/, "", pos)
  kind = (pos in speech) ? speech[pos] : "Entry"
  letter = toupper(substr($1, 1, 1))
  count[letter]++
  f = sprintf("%s/%s/%03d.txt", dir, letter, count[letter])
  if (count[letter] == 1) system("mkdir -p \"" dir "/" letter "\"")
  printf "Title: %s\nAuthor: Bierce, Ambrose\nSubject: %s\n\n%s", head ~ /\./ ? head : titlecase(head), kind, body > f
  close(f)
  entries[letter] = entries[letter] sprintf("        doc: %s/%03d.txt\n", letter, count[letter])
}
END {
  # A chart of the entries under each letter: a bar a letter, gridlines every 50 entries.
  # The letters are written under the bars afterwards.
  t = dir "/letters.ppm"
  maxn = 0
  for (c = 65; c <= 90; c++) if (count[sprintf("%c", c)] > maxn) maxn = count[sprintf("%c", c)]
  printf "P3\n640 480\n255\n" > t
  for (y = 0; y < 480; y++) {
    row = ""
    for (x = 0; x < 640; x++) {
      px = "255 255 255"
      if (y >= 40 && y < 430 && (430 - y) % int(50 * 380 / maxn + 0.5) == 0 && x >= 20 && x < 628) px = "200 200 200"
      k = int((x - 24) / 23)
      n = count[sprintf("%c", 65 + k)]
      if (x >= 24 && k < 26 && (x - 24) % 23 >= 3 && y < 430 && y >= 430 - int(n * 380 / maxn)) px = "30 120 60"
      if ((y == 430 && x >= 20 && x < 628) || (x == 20 && y >= 36 && y <= 430)) px = "0 0 0"
      row = row (x ? " " : "") px
    }
    print row > t
  }
  close(t)
  o = dir "/contents.txt"
  print "doc: preface.txt | About The Devil'"'"'s Dictionary and this text" > o
  print "figure: letters.ppm | A chart of the number of entries under each letter, from A to Z" > o
  print "The entries, from A to Z" > o
  for (c = 65; c <= 90; c++) {
    letter = sprintf("%c", c)
    if (letter in entries) {
      printf "    %s\n%s", letter, entries[letter] > o
    }
  }
  close(o)
}' "$devil_index"
rm -f "$src/devil.dict"

# --- Lettering on the pictures (netpbm's own font): words in a colour at a place. ---
stamp() {
  local picture=$1 words=$2 scale=$3 x=$4 y=$5 colour=$6
  local work="$src/stamp"
  mkdir -p "$work"
  pbmtext -nomargins "$words" | pnmscale "$scale" 2>/dev/null | pnminvert >"$work/mask.pgm"
  local w h
  read -r w h < <(pamfile -size "$work/mask.pgm")
  [[ $x == centre ]] && x=$(((640 - w) / 2))
  ppmmake "$colour" "$w" "$h" >"$work/ink.ppm"
  pnmcomp -alpha="$work/mask.pgm" -xoff="$x" -yoff="$y" "$work/ink.ppm" "$picture" >"$work/next.ppm"
  mv "$work/next.ppm" "$picture"
  rm -rf "$work"
}
stamp "$src/devil/letters.ppm" "Entries under each letter of The Devil's Dictionary" 1.5 centre 8 rgb:00/00/00
for c in {A..Z}; do
  stamp "$src/devil/letters.ppm" "$c" 1 $((24 + ($(printf %d "'$c") - 65) * 23 + 8)) 436 rgb:00/00/00
done
stamp "$src/kjv/map.ppm" "Every chapter of the Bible, a row for each book" 1.5 centre 4 rgb:00/00/00
stamp "$src/kjv/map.ppm" "Chapter 1" 1 20 18 rgb:40/40/40
stamp "$src/kjv/map.ppm" "150" 1 600 18 rgb:40/40/40
stamp "$src/kjv/map.ppm" "Genesis to Malachi above, Matthew to Revelation below; darker for more verses" 1 centre 448 rgb:40/40/40

# --- The publisher's picture, shown on a graphics display instead of publish.txt. ---
LC_ALL=C awk 'BEGIN {
  printf "P3\n640 480\n255\n"
  for (y = 0; y < 480; y++) {
    bg = (10 + int(y * 30 / 480)) " " (20 + int(y * 50 / 480)) " " (70 + int(y * 90 / 480))
    rule = (y >= 96 && y < 100) || (y >= 230 && y < 234)
    line = ""
    for (x = 0; x < 640; x++) line = line (x ? " " : "") (rule && x >= 60 && x < 580 ? "212 175 55" : bg)
    print line
  }
}' >"$src/publish.ppm"
stamp "$src/publish.ppm" "QUILLFINDER" 5 centre 120 rgb:d4/af/37
stamp "$src/publish.ppm" "Search reference discs in seconds" 1.6 centre 260 rgb:ff/ff/ff
stamp "$src/publish.ppm" "published by the Quillfinder project" 1.6 centre 300 rgb:c0/d0/ff
stamp "$src/publish.ppm" "The Holy Bible, King James Version" 1.6 centre 370 rgb:ff/ff/ff
stamp "$src/publish.ppm" "The Devil's Dictionary, by Ambrose Bierce" 1.6 centre 405 rgb:ff/ff/ff

# --- Readings on the audio track: a database of them, and the chapters and the chart
# that play them. A clip's name is its place on the disc, which follows the data track:
# the disc is first built with names of the same length to learn how long that is. ---
command -v espeak-ng >/dev/null && command -v sox >/dev/null ||
  { echo "make-demo-disc.sh: espeak-ng and sox are missing" >&2; exit 1; }
readings=(
  "Ps23:1-6|Psalm 23, read aloud|kjv/19/023.txt"
  "Gen1:1-5|Genesis 1, verses 1 to 5, read aloud|kjv/01/001.txt"
)
mkdir -p "$src/readings" "$src/audio.tmp"
cat >"$src/readings/database.txt" <<'EOF2'
code: READ
title: Readings from the Bible, spoken
kind: audio
EOF2
printf 'Readings, spoken by a speech synthesizer\n' >"$src/readings/contents.txt"
sectors=()
for i in "${!readings[@]}"; do
  IFS='|' read -r ref text doc <<<"${readings[$i]}"
  bible -f "$ref" | sed 's/^[^ ]* //' | espeak-ng -v en -s 150 --stdin -w "$src/audio.tmp/$i.raw.wav"
  sox "$src/audio.tmp/$i.raw.wav" -r 44100 -c 2 -b 16 "$src/audio.tmp/$i.wav"
  rm "$src/audio.tmp/$i.raw.wav"
  bytes=$(( $(stat -c %s "$src/audio.tmp/$i.wav") - 44 ))
  sectors[$i]=$(( (bytes + 2351) / 2352 ))
  seconds=$(( (sectors[$i] + 74) / 75 ))
  name=$(printf '9%d000%03d.aud' "$i" "$seconds")  # the place is filled in below
  printf '    audio: %s | %s\n' "$name" "$text" >>"$src/readings/contents.txt"
  sed -i "1a Audio: $text = $name" "$src/$doc"
done
sed -i "s/^Figure: \(.*\) = chart.ppm\$/Figure: \1 = chart.ppm, 91000$(printf %03d $(( (sectors[1] + 74) / 75 ))).aud/" "$src/kjv/01/book.txt"
sed -i 's/^database: .*/& readings/' "$src/disc.txt"

"$tool" "$src" "$out.probe.iso" "$@" >/dev/null
data=$(( $(stat -c %s "$out.probe.iso") / 2048 ))
rm -f "$out.probe.iso"
# The audio track starts two seconds after the data track; a second between readings.
next=$(( data + 150 + 75 ))
mkdir -p "$src/audio"
for i in "${!readings[@]}"; do
  tenths=$(( ((next + 150) * 2 + 14) / 15 ))  # the first tenth of a second at or after it
  seconds=$(( (sectors[$i] + 74) / 75 ))
  name=$(printf '%02d%02d%d%03d' $(( tenths / 600 )) $(( tenths / 10 % 60 )) $(( tenths % 10 )) "$seconds")
  grep -rl "9${i}000$(printf %03d "$seconds").aud" "$src" | xargs sed -i "s/9${i}000$(printf %03d "$seconds").aud/$name.aud/g"
  mv "$src/audio.tmp/$i.wav" "$src/audio/$name.wav"
  next=$(( tenths * 15 / 2 - 150 + sectors[$i] + 75 ))
done
rmdir "$src/audio.tmp"

"$tool" "$src" "$out" "$@"
"$tool" "$src" "$out.cue" "$@" >/dev/null
