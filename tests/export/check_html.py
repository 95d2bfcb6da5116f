# Parses every .html file below a folder with html5lib's strict parser; prints each page that
# has a parse error and exits with status 1 when there is one.
import os
import sys

import html5lib

parser = html5lib.HTMLParser(strict=True)
bad = 0
pages = 0
for root, _, files in os.walk(sys.argv[1]):
    for name in sorted(files):
        if not name.endswith(".html"):
            continue
        pages += 1
        path = os.path.join(root, name)
        try:
            with open(path, "rb") as f:
                parser.parse(f.read())
        except Exception as e:  # html5lib raises ParseError with the position
            bad += 1
            print(f"{path}: {e}")
print(f"{pages} pages, {bad} with errors")
sys.exit(1 if bad or not pages else 0)
