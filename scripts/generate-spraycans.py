#!/usr/bin/env python3
"""Draws the spray cans the style browser's spray-can mode offers (Resources/spraycans/) and the
tick of its Done button (Resources/images/check.png). Each can is a folder with "SprayCan.plist"
(FlowRate, Wobble, Scale), "preview.png" (the can in the strip), "cursor.png" (the pointer while
spraying) and "images/" (the pictures it sprays), drawn with the same anti-aliased shape tests as
the interface images. A seeded generator places the scattered bits, so running the script again
writes the same files.

Run from anywhere: python3 scripts/generate-spraycans.py
"""
import importlib.util
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("images", os.path.join(HERE, "generate-images.py"))
images = importlib.util.module_from_spec(spec)
spec.loader.exec_module(images)

ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "Resources", "spraycans")
IMAGES = os.path.join(ROOT, "Resources", "images")
PICTURE = 64
PREVIEW = 72
CURSOR = 32
OUTLINE = (25, 25, 25, 255)


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    corners = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return images.polygon(corners)


def turned_rect(cx, cy, w, h, angle):
    c, s = math.cos(angle), math.sin(angle)
    corners = [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]
    return images.polygon([(cx + x * c - y * s, cy + x * s + y * c) for x, y in corners])


def blade(x0, bend, height, width):
    """A blade of grass rising from (x0, bottom), leaning by bend."""
    bottom = PICTURE - 2.0
    left = [(x0 - width / 2, bottom), (x0 - width / 4 + bend * 0.5, bottom - height * 0.55),
            (x0 + bend, bottom - height)]
    right = [(x0 + bend, bottom - height), (x0 + width / 4 + bend * 0.5, bottom - height * 0.55),
             (x0 + width / 2, bottom)]
    return images.polygon(left + right[1:])


def bubble_layers(cx, cy, r, tint):
    return [
        (images.circle(cx, cy, r), tint[:3] + (90,)),
        (lambda x, y: r - 1.6 <= math.hypot(x - cx, y - cy) <= r, (255, 255, 255, 230)),
        (images.circle(cx - r * 0.35, cy - r * 0.4, r * 0.22), (255, 255, 255, 220)),
    ]


def can_pictures():
    rng = random.Random(82)
    cans = {}
    # Stars: five-pointed stars in warm colours, drawn small and turned a little.
    colours = [(255, 214, 40, 255), (255, 150, 30, 255), (250, 90, 120, 255), (120, 200, 255, 255)]
    cans["Stars"] = {
        "plist": {"FlowRate": 1.2, "Wobble": 40.0, "Scale": 1.0},
        "pictures": [[(star(32, 34, 30, 12.5), OUTLINE), (star(32, 34, 27, 10.5), c)] for c in colours],
        "preview": [(star(36, 38, 32, 13), OUTLINE), (star(36, 38, 29, 11), colours[0]),
                    (star(16, 14, 10, 4), colours[2]), (star(58, 16, 8, 3.2), colours[3])],
    }
    # Grass: tufts of blades in greens, for a lawn along the bottom of a panel.
    greens = [(60, 150, 50, 255), (90, 180, 60, 255), (40, 120, 45, 255)]
    tufts = []
    for _ in range(3):
        layers = []
        for _ in range(7):
            x0 = rng.uniform(14, 50)
            layers.append((blade(x0, rng.uniform(-12, 12), rng.uniform(30, 58), rng.uniform(4, 7)),
                           rng.choice(greens)))
        tufts.append(layers)
    cans["Grass"] = {
        "plist": {"FlowRate": 1.5, "Wobble": 10.0, "Scale": 1.2},
        "pictures": tufts,
        "preview": [(blade(22, -8, 50, 8), greens[2]), (blade(36, 4, 64, 9), greens[1]),
                    (blade(50, 10, 44, 8), greens[0])],
    }
    # Bubbles: soap bubbles of a few sizes with a shine.
    tints = [(140, 200, 255, 255), (200, 160, 255, 255), (150, 240, 220, 255)]
    cans["Bubbles"] = {
        "plist": {"FlowRate": 0.8, "Wobble": 0.0, "Scale": 1.2},
        "pictures": [bubble_layers(32, 32, r, t) for r, t in zip((30, 22, 14), tints)],
        "preview": bubble_layers(40, 40, 28, tints[0]) + bubble_layers(16, 18, 12, tints[1]),
    }
    # Confetti: small bright strips scattered and turned.
    bright = [(230, 60, 60, 255), (60, 160, 230, 255), (250, 200, 40, 255), (80, 190, 90, 255),
              (200, 90, 210, 255)]
    confetti = []
    for _ in range(4):
        layers = []
        for _ in range(6):
            layers.append((turned_rect(rng.uniform(10, 54), rng.uniform(10, 54), rng.uniform(8, 14),
                                       rng.uniform(3, 5), rng.uniform(0, math.pi)), rng.choice(bright)))
        confetti.append(layers)
    preview = []
    for i, colour in enumerate(bright):
        preview.append((turned_rect(14 + i * 11, 36 + (i % 2) * 12 - 6, 20, 7, 0.4 + i * 0.5), colour))
    cans["Confetti"] = {
        "plist": {"FlowRate": 2.0, "Wobble": 180.0, "Scale": 1.0},
        "pictures": confetti,
        "preview": preview,
    }
    return cans


def cursor_layers():
    # A ring with a dot: where the stamps land, visible on light and dark pages.
    c = CURSOR / 2.0
    return [
        (lambda x, y: 9.0 <= math.hypot(x - c, y - c) <= 13.5, (255, 255, 255, 230)),
        (lambda x, y: 10.2 <= math.hypot(x - c, y - c) <= 12.3, (20, 20, 20, 255)),
        (images.circle(c, c, 2.6), (255, 255, 255, 230)),
        (images.circle(c, c, 1.6), (20, 20, 20, 255)),
    ]


def write_plist(path, values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', '<dict>']
    for key in sorted(values):
        lines.append("\t<key>%s</key>" % key)
        lines.append("\t<real>%s</real>" % repr(float(values[key])))
    lines += ["</dict>", "</plist>", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def check():
    # The Done button's tick: white with a dark rim, 25 x 25.
    size = 25
    points = [(5, 13), (10, 19), (20, 6)]
    def tick(grow):
        return images.any_of(images.segment(*points[0], *points[1], 2.4 + grow),
                             images.segment(*points[1], *points[2], 2.4 + grow))
    layers = [(tick(1.2), (30, 80, 30, 200)), (tick(0.0), (255, 255, 255, 255))]
    images.write_png(os.path.join(IMAGES, "check.png"), size, size, images.render(size, size, layers))


if __name__ == "__main__":
    for name, can in can_pictures().items():
        folder = os.path.join(OUT, name)
        os.makedirs(os.path.join(folder, "images"), exist_ok=True)
        write_plist(os.path.join(folder, "SprayCan.plist"), can["plist"])
        for i, layers in enumerate(can["pictures"]):
            images.write_png(os.path.join(folder, "images", "%s%d.png" % (name.lower(), i + 1)), PICTURE, PICTURE,
                             images.render(PICTURE, PICTURE, layers))
        images.write_png(os.path.join(folder, "preview.png"), PREVIEW, PREVIEW, images.render(PREVIEW, PREVIEW, can["preview"]))
        images.write_png(os.path.join(folder, "cursor.png"), CURSOR, CURSOR, images.render(CURSOR, CURSOR, cursor_layers()))
    check()
