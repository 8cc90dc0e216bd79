#!/usr/bin/env python3
"""Writes Resources/PageTypes.plist: the named page sizes the page-layout dialog offers.

Sizes are in points (1/72 inch). Comic-book sizes carry bleed margins; the others keep the
default (no bleed). Run from anywhere: python3 scripts/generate-page-types.py
"""
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Resources", "PageTypes.plist")


def entry(group, name, width, height, margin, bleed=None):
    d = {
        "Name": name,
        "Group": group,
        "Size": "{%s, %s}" % (fmt(width), fmt(height)),
        "Portrait": height >= width,
        "LeftMargin": float(margin),
        "RightMargin": float(margin),
        "TopMargin": float(margin),
        "BottomMargin": float(margin),
    }
    if bleed is not None:
        for key in ("BleedLeftMargin", "BleedRightMargin", "BleedTopMargin", "BleedBottomMargin"):
            d[key] = float(bleed)
    return d


def fmt(value):
    text = ("%.2f" % value).rstrip("0").rstrip(".")
    return text


def mm(value):
    return value * 72.0 / 25.4


def inch(value):
    return value * 72.0


TYPES = [
    entry("Comic Books", "US Comic Book", inch(6.625), inch(10.1875), 36, bleed=9),
    entry("Comic Books", "Graphic Novel (6 x 9 in)", inch(6), inch(9), 36, bleed=9),
    entry("Comic Books", "Digest (5.5 x 8.5 in)", inch(5.5), inch(8.5), 27, bleed=9),
    entry("Comic Books", "Manga (Tankobon)", mm(128), mm(182), 27, bleed=9),
    entry("Comic Books", "European Album", mm(216), mm(285), 36, bleed=9),
    entry("Comic Books", "Comic Strip", inch(10), inch(3), 9, bleed=9),
    entry("Paper", "US Letter", 612, 792, 18),
    entry("Paper", "US Legal", 612, 1008, 18),
    entry("Paper", "Tabloid", 792, 1224, 18),
    entry("Paper", "A5", mm(148), mm(210), 18),
    entry("Paper", "A4", mm(210), mm(297), 18),
    entry("Paper", "A3", mm(297), mm(420), 18),
    entry("Paper", "B5", mm(176), mm(250), 18),
    entry("Photo", "4 x 6 in", inch(4), inch(6), 9),
    entry("Photo", "5 x 7 in", inch(5), inch(7), 9),
    entry("Photo", "8 x 10 in", inch(8), inch(10), 18),
    entry("Screen", "Widescreen (16:9)", 1280, 720, 18),
    entry("Screen", "Square", 1080, 1080, 18),
    entry("Screen", "Phone (9:16)", 720, 1280, 18),
]


def main():
    with open(OUT, "wb") as f:
        plistlib.dump({"Page Types": TYPES}, f, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == "__main__":
    main()
