#!/usr/bin/env python3
"""Draws the props the style browser offers (Resources/props/): a few simple pictures a user can
drag onto a page, drawn with the same anti-aliased shape tests as the interface images.

Run from anywhere: python3 scripts/generate-props.py
"""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("images", os.path.join(HERE, "generate-images.py"))
images = importlib.util.module_from_spec(spec)
spec.loader.exec_module(images)

OUT = os.path.join(os.path.dirname(HERE), "Resources", "props")
SIZE = 96


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    corners = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return images.polygon(corners)


def heart(cx, cy, size):
    def inside(x, y):
        u = (x - cx) / size
        v = -(y - cy) / size
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def burst(cx, cy, outer, inner, spikes):
    return star(cx, cy, outer, inner, spikes, turn=0.0)


def outlined(shape_of_grow, fill, outline=(20, 20, 20, 255)):
    return [(shape_of_grow(2.5), outline), (shape_of_grow(0.0), fill)]


def props():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        "Star": outlined(lambda g: star(48, 50, 42 + g, 18 + g), (255, 214, 40, 255)),
        "Heart": outlined(lambda g: heart(48, 44, 34 + g), (222, 40, 60, 255)),
        "Bang": outlined(lambda g: burst(48, 48, 45 + g, 28 + g, 12), (255, 120, 20, 255))
        + [(burst(48, 48, 30, 18, 12), (255, 230, 60, 255))],
        "Bolt": outlined(lambda g: images.polygon([(58 + g, 4 - g), (20 - g, 54 + g), (44, 54 + g), (34 - g, 92 + g),
                                                    (78 + g, 38 - g), (52, 38 - g)]),
                         (250, 230, 50, 255)),
        "Sun": [(burst(48, 48, 46, 30, 16), (20, 20, 20, 255)), (burst(48, 48, 43, 28, 16), (255, 170, 20, 255)),
                (images.circle(48, 48, 24), (20, 20, 20, 255)), (images.circle(48, 48, 21.5), (255, 220, 60, 255))],
        "Drop": outlined(lambda g: images.any_of(images.circle(48, 62, 24 + g),
                                                 images.polygon([(48, 8 - 2 * g), (26 - g, 56), (70 + g, 56)])),
                         (70, 150, 240, 255)),
    }
    for name, layers in pictures.items():
        images.write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, images.render(SIZE, SIZE, layers))


if __name__ == "__main__":
    props()
