#!/usr/bin/env python3
"""Writes a pseudo-translation of the program's texts for tests:

  long      every text 40 % longer (a language whose words run long);
  mirrored  every text marked right-to-left, with the layout direction
            "RTL" (a right-to-left language).

Usage: pseudo_translation.py MODE SOURCE.ts OUT.ts
The texts are read from SOURCE (any of the program's .ts files); the
placeholders (%1, %n), mnemonics and line breaks stay as they are."""

import math
import sys
import xml.etree.ElementTree as ET

# Plural forms lrelease expects for each pseudo-language's base.
LANGUAGES = {"long": ("en_XA", 2), "mirrored": ("ar_XB", 6)}
LONG_FILL = "\u00b7~"  # a visible filler that never reads as a word


def lengthened(text):
    lines = text.split("\n")
    extra = max(1, math.ceil(len(text) * 0.4))
    lines[0] = lines[0] + " " + (LONG_FILL * extra)[: max(0, extra - 1)]
    return "\n".join(lines)


def mirrored(text):
    # Alef-bet first: each paragraph reads right to left.
    return "\n".join("\u05d0\u05d1 " + line if line else line for line in text.split("\n"))


def translate(mode, source, context):
    if context == "QGuiApplication" and source == "QT_LAYOUT_DIRECTION":
        return "RTL" if mode == "mirrored" else "LTR"
    return lengthened(source) if mode == "long" else mirrored(source)


def main():
    mode, source_path, out_path = sys.argv[1:4]
    language, forms = LANGUAGES[mode]
    tree = ET.parse(source_path)
    root = tree.getroot()
    root.set("language", language)
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            translation.attrib.pop("type", None)
            for child in list(translation):
                translation.remove(child)
            text = translate(mode, source, name)
            if message.get("numerus") == "yes":
                translation.text = None
                for _ in range(forms):
                    ET.SubElement(translation, "numerusform").text = text
            else:
                translation.text = text
    tree.write(out_path, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main()
