#!/usr/bin/python3
"""Builds the serif faces the program ships, assets/fonts/SourceSerif4-Medium*.ttf, from the web-font package.

The package splits each face into one file per script (Latin, Cyrillic, Greek, ...). Loaded side by side they
would fight over the one family name, and only one of them would ever draw, so they are merged into a single
TrueType file per slant. Needs Debian's python3-fonttools and python3-brotli (for the woff2 input):

    cd tools/theme && npm ci && /usr/bin/python3 build_serif_fonts.py ../../assets/fonts
"""

import shutil
import sys
import tempfile
from pathlib import Path

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

PACKAGE = Path(__file__).resolve().parent / "node_modules" / "@fontsource" / "source-serif-4"
SUBSETS = ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "vietnamese"]
WEIGHT = 500
FACES = {"normal": "SourceSerif4-Medium.ttf", "italic": "SourceSerif4-MediumItalic.ttf"}


def merged_face(slant: str, scratch: Path) -> TTFont:
    parts = []
    stamps = None
    for subset in SUBSETS:
        font = TTFont(PACKAGE / "files" / f"source-serif-4-{subset}-{WEIGHT}-{slant}.woff2")
        font.flavor = None
        if stamps is None:
            stamps = (font["head"].created, font["head"].modified)
        part = scratch / f"{subset}-{slant}.ttf"
        font.save(part)
        parts.append(str(part))
    face = Merger().merge(parts)
    # The merge stamps the face with the time of the run; the package's own dates keep the output the same
    # from one run to the next.
    face["head"].created, face["head"].modified = stamps
    face.recalcTimestamp = False
    return face


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit("usage: build_serif_fonts.py OUTPUT_DIR")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for slant, name in FACES.items():
            face = merged_face(slant, Path(scratch))
            face.save(out / name)
            print(f"wrote {out / name}")
    shutil.copyfile(PACKAGE / "LICENSE", out / "OFL.txt")
    print(f"wrote {out / 'OFL.txt'}")


if __name__ == "__main__":
    main()
