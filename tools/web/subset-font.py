"""Cuts the game's font down to the characters it draws, for the web page.

    subset-font.py FONT OUT TEXT-FILE...

Keeps every printable ASCII character and every other character that appears
in the given source files, with the hinting, so that the glyphs render as
they do from the whole font. The result is a derived font under the IPA Font
License: it must not carry the original's name, so it is renamed.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

NEW_NAME = "Zephra Gothic"


def main(font_path, out_path, *sources):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in sources:
        with open(path, encoding="utf-8") as f:
            chars.update(c for c in f.read() if ord(c) > 0x7F)
    options = subset.Options()
    options.hinting = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = ["*"]
    options.drop_tables = [t for t in options.drop_tables if t != "gasp"]
    font = TTFont(font_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(chars)))
    subsetter.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 3, 4, 6, 16, 17):
            record.string = NEW_NAME.replace(" ", "") if record.nameID == 6 else NEW_NAME
    font.save(out_path)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: subset-font.py FONT OUT TEXT-FILE...")
    main(*sys.argv[1:])
