#!/usr/bin/python3
"""Makes resources/fonts/Industry-Medium.ttf, the user-interface font the program registers
from memory under the face name "Industry-Medium".

The outlines are Roboto Condensed Medium (Apache License 2.0) from Debian's
fonts-roboto-unhinted package; only the naming table changes. Run by hand when the font
changes: python3-fonttools is a development tool, not a build dependency.
"""
import pathlib
import sys

from fontTools.ttLib import TTFont

SOURCE = pathlib.Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Medium.ttf")
FACE = "Industry-Medium"

# Name ids: 1 family, 2 subfamily, 3 unique id, 4 full name, 6 PostScript name,
# 10 description; 7 (trademark), 16 and 17 (typographic family/subfamily) would
# register the original family name too, so they go.
NEW_NAMES = {
    1: FACE,
    2: "Regular",
    3: FACE + " 2.138",
    4: FACE,
    6: FACE,
    10: "Roboto Condensed Medium with its naming table changed to the family "
        + FACE + "; outlines and metrics unchanged.",
}
DROPPED = {7, 16, 17}


def main() -> int:
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "fonts" / (FACE + ".ttf")
    font = TTFont(SOURCE)
    name = font["name"]
    name.names = [r for r in name.names if r.nameID not in DROPPED and r.nameID not in NEW_NAMES]
    for name_id, text in NEW_NAMES.items():
        name.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, English (US)
        name.setName(text, name_id, 1, 0, 0)  # Macintosh, Roman, English
    font.save(out)
    print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
