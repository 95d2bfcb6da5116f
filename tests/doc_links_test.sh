#!/usr/bin/env bash
# doc_links_test.sh SOURCE_DIR: every link of the README and of docs/ to a file of the source,
# or to a heading of one, leads somewhere (a heading's anchor as a Markdown page takes it:
# lower case, blanks as hyphens, other punctuation left out).
set -euo pipefail
cd "$1"
if ! command -v python3 >/dev/null; then
  echo "python3 is not installed: skipped"
  exit 0
fi
python3 - README.md docs/*.md <<'PY'
import os, re, sys

def anchors(path):
    found, code = set(), False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            code = not code
        m = None if code else re.match(r"^#{1,6} (.*)", line)
        if m:
            text = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found

broken = []
for page in sys.argv[1:]:
    text = open(page, encoding="utf-8").read()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"^[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(file):
            broken.append(f"{page}: {target}: no file {file}")
        elif anchor and file.endswith(".md") and anchor not in anchors(file):
            broken.append(f"{page}: {target}: no heading #{anchor} in {file}")
if broken:
    print("\n".join(broken))
    sys.exit(1)
print("links whole")
PY
