#!/usr/bin/env python3
"""Writes the application's own artwork, one function per resource folder:

  Resources/bubble/        balloon bodies (SVG, black outlines)
  Resources/tail/          balloon tails (SVG, blue outlines in the tail frame)
  Resources/brush/         vector brushes (SVG)
  Resources/nixelTexture/  tileable textures (PNG)
  Resources/images/image-default.png, the placeholder picture
  Resources/filter/        filter looks (".iFilter" property lists)
  Resources/gradients/     gradient presets (".gradient" property lists)

Only Python's standard library is used. The geometry is computed here from a few
parametrised generators; every outline is one closed, non-crossing path.

The SVG files keep to the subset the application reads: the root's children are "path",
"polygon" or "polyline" elements, colours are fill="#RRGGBB", with no transforms and no styles.
Tails: the base lies on the side of the smallest y, spanning the artwork's full width, and the
tip is the single point of the largest y, in the middle of that width.

Run from anywhere: python3 scripts/generate-artwork.py
"""
import math
import os
import plistlib
import random
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "Resources")

BLACK = "#000000"
BLUE = "#0000FF"


# ---------------------------------------------------------------------------------------------
# Shared helpers: numbers, SVG text, smooth curves, PNG files


def num(value):
    """A coordinate with at most two decimals, without a trailing zero."""
    text = "%.2f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def pt(p):
    return num(p[0]) + " " + num(p[1])


def write_svg(path, width, height, elements):
    """elements: (path data, fill) pairs, written as path elements in order."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
             % (num(width), num(height), num(width), num(height))]
    for data, fill in elements:
        lines.append('  <path fill="%s" d="%s"/>' % (fill, data))
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def polygon_data(points):
    return "M " + pt(points[0]) + " " + " ".join("L " + pt(p) for p in points[1:]) + " Z"


def smooth_closed_data(points, tension=1.0):
    """A closed curve through the points (Catmull-Rom, as cubic Bezier segments)."""
    n = len(points)
    parts = ["M " + pt(points[0])]
    for i in range(n):
        p0, p1, p2, p3 = points[i - 1], points[i], points[(i + 1) % n], points[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 6, p1[1] + (p2[1] - p0[1]) * tension / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 6, p2[1] - (p3[1] - p1[1]) * tension / 6)
        parts.append("C " + pt(c1) + " " + pt(c2) + " " + pt(p2))
    parts.append("Z")
    return " ".join(parts)


def smooth_open_segments(points):
    """Cubic segments (c1, c2, end) of an open curve through the points, ends clamped."""
    n = len(points)
    segments = []
    for i in range(n - 1):
        p0 = points[i - 1] if i > 0 else points[i]
        p1, p2 = points[i], points[i + 1]
        p3 = points[i + 2] if i + 2 < n else points[i + 1]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        segments.append((c1, c2, p2))
    return segments


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), 0-255, straight alpha."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp8(value):
    return max(0, min(255, int(round(value))))


# ---------------------------------------------------------------------------------------------
# Bubbles: balloon bodies in a 200 x 140 box


BW, BH = 200.0, 140.0
CX, CY = BW / 2, BH / 2


def ellipse_point(angle, rx, ry, cx=CX, cy=CY):
    return (cx + rx * math.cos(angle), cy + ry * math.sin(angle))


def oval(rx=96, ry=66):
    k = 0.5523
    top, right, bottom, left = (CX, CY - ry), (CX + rx, CY), (CX, CY + ry), (CX - rx, CY)
    return ("M %s C %s %s %s C %s %s %s C %s %s %s C %s %s %s Z" % (
        pt(right),
        pt((CX + rx, CY + k * ry)), pt((CX + k * rx, CY + ry)), pt(bottom),
        pt((CX - k * rx, CY + ry)), pt((CX - rx, CY + k * ry)), pt(left),
        pt((CX - rx, CY - k * ry)), pt((CX - k * rx, CY - ry)), pt(top),
        pt((CX + k * rx, CY - ry)), pt((CX + rx, CY - k * ry)), pt(right)))


def wobbly_oval(seed, rx=94, ry=64, count=14, wobble=0.07):
    rng = random.Random(seed)
    points = []
    for i in range(count):
        angle = 2 * math.pi * (i + rng.uniform(-0.2, 0.2)) / count
        scale = 1 + rng.uniform(-wobble, wobble)
        points.append(ellipse_point(angle, rx * scale, ry * scale))
    return smooth_closed_data(points)


def cloud(seed, rx=80, ry=52, count=9, bulge=0.55, jitter=0.15):
    """Round bumps between points on an ellipse, meeting in inward cusps."""
    rng = random.Random(seed)
    angles = [2 * math.pi * (i + rng.uniform(-jitter, jitter)) / count for i in range(count)]
    points = [ellipse_point(a, rx, ry) for a in angles]
    parts = ["M " + pt(points[0])]
    for i in range(count):
        p, q = points[i], points[(i + 1) % count]
        dx, dy = q[0] - p[0], q[1] - p[1]
        length = math.hypot(dx, dy)
        # Outward normal of a counter-clockwise (on screen: clockwise) walk round the centre.
        nx, ny = dy / length, -dx / length
        mid = ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2)
        if (mid[0] - CX) * nx + (mid[1] - CY) * ny < 0:
            nx, ny = -nx, -ny
        lift = length * bulge * rng.uniform(0.85, 1.15)
        c1 = (p[0] + dx * 0.05 + nx * lift, p[1] + dy * 0.05 + ny * lift)
        c2 = (q[0] - dx * 0.05 + nx * lift, q[1] - dy * 0.05 + ny * lift)
        parts.append("C " + pt(c1) + " " + pt(c2) + " " + pt(q))
    parts.append("Z")
    return " ".join(parts)


def burst(seed, spikes=12, outer=(98, 68), inner=(70, 46), jitter=0.12, curved=False):
    """A star of spikes round an ellipse: straight, or with curved (flame-like) sides."""
    rng = random.Random(seed)
    points = []
    for i in range(2 * spikes):
        angle = math.pi * (i + rng.uniform(-jitter, jitter)) / spikes
        rx, ry = outer if i % 2 == 0 else inner
        scale = rng.uniform(0.9, 1.0) if i % 2 == 0 else rng.uniform(0.95, 1.05)
        points.append(ellipse_point(angle, rx * scale, ry * scale))
    if not curved:
        return polygon_data(points)
    parts = ["M " + pt(points[0])]
    for i in range(len(points)):
        p, q = points[i], points[(i + 1) % len(points)]
        # Each side bows towards the spike's tip, so the spikes curl a little.
        c1 = (p[0] + (q[0] - p[0]) * 0.5 + (q[1] - p[1]) * 0.15, p[1] + (q[1] - p[1]) * 0.5 - (q[0] - p[0]) * 0.15)
        parts.append("C " + pt(c1) + " " + pt(c1) + " " + pt(q))
    parts.append("Z")
    return " ".join(parts)


def zigzag(seed, teeth=30, rx=92, ry=62, depth=8, jitter=0.3):
    """Fine sharp teeth round an ellipse: an electric or shouted outline."""
    rng = random.Random(seed)
    points = []
    for i in range(2 * teeth):
        angle = math.pi * (i + rng.uniform(-jitter, jitter) * 0.5) / teeth
        d = depth * rng.uniform(0.6, 1.4)
        scale_x = rx + (d / 2 if i % 2 == 0 else -d / 2)
        scale_y = ry + (d / 2 if i % 2 == 0 else -d / 2)
        points.append(ellipse_point(angle, scale_x, scale_y))
    return polygon_data(points)


def rectangle(radius=18, inset=6, wobble=0.0, seed=0, width=None, height=None):
    """A rounded rectangle; with wobble, drawn by hand (points along the sides moved a little)."""
    w = width if width is not None else BW - 2 * inset
    h = height if height is not None else BH - 2 * inset
    x0, y0 = CX - w / 2, CY - h / 2
    x1, y1 = x0 + w, y0 + h
    if wobble == 0:
        k = 0.5523 * radius
        r = radius
        return ("M %s L %s C %s %s %s L %s C %s %s %s L %s C %s %s %s L %s C %s %s %s Z" % (
            pt((x0 + r, y0)), pt((x1 - r, y0)),
            pt((x1 - r + k, y0)), pt((x1, y0 + r - k)), pt((x1, y0 + r)), pt((x1, y1 - r)),
            pt((x1, y1 - r + k)), pt((x1 - r + k, y1)), pt((x1 - r, y1)), pt((x0 + r, y1)),
            pt((x0 + r - k, y1)), pt((x0, y1 - r + k)), pt((x0, y1 - r)), pt((x0, y0 + r)),
            pt((x0, y0 + r - k)), pt((x0 + r - k, y0)), pt((x0 + r, y0))))
    rng = random.Random(seed)
    points = []
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    for c in range(4):
        a, b = corners[c], corners[(c + 1) % 4]
        steps = 5
        for s in range(steps):
            t = s / steps
            if s == 0:
                # The smoothing rounds the corner between this point and the last one of the
                # side before.
                points.append((a[0] + (b[0] - a[0]) * 0.06, a[1] + (b[1] - a[1]) * 0.06))
                continue
            x = a[0] + (b[0] - a[0]) * t
            y = a[1] + (b[1] - a[1]) * t
            # Move across the side only.
            if a[1] == b[1]:
                y += rng.uniform(-wobble, wobble)
            else:
                x += rng.uniform(-wobble, wobble)
            points.append((x, y))
        points.append((b[0] - (b[0] - a[0]) * 0.06, b[1] - (b[1] - a[1]) * 0.06))
    return smooth_closed_data(points)


def heart(dip=0.22, point_y=1.0, lobe=1.0, bite=None, tilt=0.0):
    """A heart in the box: two lobes over a point. bite: (x, y, r) of a round bite out of the
    right lobe; tilt: how far the point leans
    sideways (a fraction of the width)."""
    w, h = 180.0, 132.0
    x0, y0 = CX - w / 2, CY - h / 2
    top = y0 + h * dip
    bottom = (x0 + w / 2 + tilt * w, y0 + h * point_y)
    mid = (x0 + w / 2, top)
    L = lobe
    parts = ["M " + pt(bottom)]
    # Left side up to the left lobe's top, over to the dip.
    parts.append("C %s %s %s" % (pt((x0 + w * 0.35, y0 + h * 0.82)), pt((x0, y0 + h * 0.62)), pt((x0, y0 + h * 0.3))))
    parts.append("C %s %s %s" % (pt((x0, y0 + h * (0.3 - 0.22 * L))), pt((x0 + w * 0.1, y0 - h * 0.02 * L)), pt((x0 + w * 0.27, y0))))
    parts.append("C %s %s %s" % (pt((x0 + w * 0.4, y0 + h * 0.01)), pt((mid[0] - w * 0.04, top - h * 0.08)), pt(mid)))
    parts.append("C %s %s %s" % (pt((mid[0] + w * 0.04, top - h * 0.08)), pt((x0 + w * 0.6, y0 + h * 0.01)), pt((x0 + w * 0.73, y0))))
    if bite:
        # The right lobe's top is bitten off in a round scoop.
        bx, by, br = bite
        start = (x0 + w * 0.86, y0 + h * 0.03)
        end = (x0 + w, y0 + h * 0.24)
        parts.append("C %s %s %s" % (pt((x0 + w * 0.78, y0)), pt((x0 + w * 0.83, y0 + h * 0.01)), pt(start)))
        parts.append("C %s %s %s" % (pt((start[0] - br * 0.1, start[1] + br)), pt((end[0] - br, end[1] + br * 0.1)), pt(end)))
        parts.append("C %s %s %s" % (pt((x0 + w, y0 + h * 0.27)), pt((x0 + w, y0 + h * 0.28)), pt((x0 + w, y0 + h * 0.3))))
    else:
        parts.append("C %s %s %s" % (pt((x0 + w * 0.9, y0 - h * 0.02 * L)), pt((x0 + w, y0 + h * (0.3 - 0.22 * L))), pt((x0 + w, y0 + h * 0.3))))
    parts.append("C %s %s %s" % (pt((x0 + w, y0 + h * 0.62)), pt((x0 + w * 0.65, y0 + h * 0.82)), pt(bottom)))
    parts.append("Z")
    return " ".join(parts)


def radial(radius, count=48, tension=1.0):
    """A smooth closed outline through points at radius(angle) from the centre."""
    points = []
    for i in range(count):
        angle = 2 * math.pi * i / count
        r = radius(angle)
        points.append((CX + r[0], CY + r[1]))
    return smooth_closed_data(points, tension)


def superellipse(exponent, rx=96, ry=66, tilt=0.0, egg=0.0):
    """|x/rx|^n + |y/ry|^n = 1: rounder squares above n = 2; tilt turns it (degrees), egg
    flattens the lower half."""
    turn = math.radians(tilt)

    def radius(angle):
        c, s = math.cos(angle), math.sin(angle)
        x = rx * math.copysign(abs(c) ** (2 / exponent), c)
        y = ry * math.copysign(abs(s) ** (2 / exponent), s)
        if egg and y > 0:
            y *= 1 - egg
        return (x * math.cos(turn) - y * math.sin(turn), x * math.sin(turn) + y * math.cos(turn))
    return radial(radius)


def twin_ovals(offset=46, rx=54, ry=60):
    """Two overlapping ovals side by side, outlined as one: a balloon for two voices."""
    def radius(angle):
        c, s = math.cos(angle), math.sin(angle)
        best = 0.0
        for cx in (-offset, offset):
            # The far intersection of the ray from the centre with the oval round (cx, 0).
            a = (c / rx) ** 2 + (s / ry) ** 2
            b = -2 * cx * c / rx ** 2
            k = (cx / rx) ** 2 - 1
            disc = b * b - 4 * a * k
            if disc >= 0:
                best = max(best, (-b + math.sqrt(disc)) / (2 * a))
        return (best * c, best * s)
    return radial(radius, count=64)


def cracked_heart(teeth=3):
    """A heart with a zigzag crack running down from its dip."""
    w, h = 180.0, 132.0
    x0, y0 = CX - w / 2, CY - h / 2
    top = y0 + h * 0.22
    bottom = (CX, y0 + h)
    parts = ["M " + pt(bottom)]
    parts.append("C %s %s %s" % (pt((x0 + w * 0.35, y0 + h * 0.82)), pt((x0, y0 + h * 0.62)), pt((x0, y0 + h * 0.3))))
    parts.append("C %s %s %s" % (pt((x0, y0 + h * 0.08)), pt((x0 + w * 0.1, y0 - h * 0.02)), pt((x0 + w * 0.27, y0))))
    parts.append("C %s %s %s" % (pt((x0 + w * 0.4, y0 + h * 0.01)), pt((CX - w * 0.05, top - h * 0.1)), pt((CX - w * 0.02, top))))
    # Down the crack and back up again, a little to the right.
    depth = h * 0.42
    down = []
    for i in range(1, 2 * teeth + 1):
        y = top + depth * i / (2 * teeth)
        x = CX + (w * 0.05 if i % 2 else -w * 0.05) - w * 0.02
        down.append((x, y))
    for p in down:
        parts.append("L " + pt(p))
    tip = down[-1]
    parts.append("L " + pt((tip[0] + w * 0.035, tip[1] - h * 0.02)))
    for p in reversed(down[:-1]):
        parts.append("L " + pt((p[0] + w * 0.04, p[1] - h * 0.01)))
    parts.append("L " + pt((CX + w * 0.02, top)))
    parts.append("C %s %s %s" % (pt((CX + w * 0.05, top - h * 0.1)), pt((x0 + w * 0.6, y0 + h * 0.01)), pt((x0 + w * 0.73, y0))))
    parts.append("C %s %s %s" % (pt((x0 + w * 0.9, y0 - h * 0.02)), pt((x0 + w, y0 + h * 0.08)), pt((x0 + w, y0 + h * 0.3))))
    parts.append("C %s %s %s" % (pt((x0 + w, y0 + h * 0.62)), pt((x0 + w * 0.65, y0 + h * 0.82)), pt(bottom)))
    parts.append("Z")
    return " ".join(parts)


def spiked_heart(spikes=9, length=0.12):
    """A heart whose lobes throw out short sharp rays: love with a punch."""
    w, h = 150.0, 112.0
    count = 96
    centre = (CX, CY - 8)
    points = []
    lobe_indexes = [i for i in range(count) if 0.45 < 2 * math.pi * i / count < 2 * math.pi - 0.45
                    and abs(2 * math.pi * i / count - math.pi) > 1.0]
    step = max(1, len(lobe_indexes) // spikes)
    rays = set(lobe_indexes[step // 2::step])
    for i in range(count):
        t = 2 * math.pi * i / count
        hx = 16 * math.sin(t) ** 3
        hy = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        x, y = CX + hx / 16.0 * (w / 2), CY - 4 - hy / 16.0 * (h / 2)
        if i in rays:
            dx, dy = x - centre[0], y - centre[1]
            d = math.hypot(dx, dy)
            x, y = x + dx / d * length * w, y + dy / d * length * w
        points.append((x, y))
    return polygon_data(points)


def bubbles():
    # Base name -> outline. Ovals for speech, clouds for thoughts, bursts and zigzags for
    # shouts, rectangles for narration, hearts for love.
    shapes = {
        "balloon2": oval(96, 66),
        "balloon1": superellipse(2.0, egg=0.18),
        "Roughly Ellipse": wobbly_oval(11, 95, 58, count=16, wobble=0.06),
        "Roughly Round": wobbly_oval(14, 68, 66, count=16, wobble=0.045),
        "balloon5": rectangle(radius=34, inset=6),
        "balloon3": superellipse(3.2),
        "balloon6": superellipse(2.0, 96, 54, tilt=-10),
        "Lightening Cloud": zigzag(31, teeth=22, rx=88, ry=58, depth=16),
        "Lightening Puff": burst(32, spikes=9, outer=(98, 68), inner=(74, 50), jitter=0.1),
        "vesk-thought cloud": cloud(41, count=9),
        "vesk-thought cloud2": cloud(42, rx=84, ry=54, count=13, bulge=0.5),
        "pop_splot": burst(51, spikes=7, outer=(98, 68), inner=(62, 42), jitter=0.25, curved=True),
        "fortis": zigzag(52, teeth=34, rx=92, ry=62, depth=10, jitter=0.1),
        "ra": burst(53, spikes=20, outer=(98, 68), inner=(80, 54), jitter=0.08),
        "spiky_tolv": burst(54, spikes=12, outer=(98, 68), inner=(66, 44), jitter=0.0),
        "splat": cloud(55, rx=78, ry=50, count=8, bulge=0.75, jitter=0.25),
        "Two for One": twin_ovals(),
        "You What": burst(57, spikes=14, outer=(98, 68), inner=(72, 48), jitter=0.3),
        "zappy_zap": zigzag(58, teeth=16, rx=86, ry=56, depth=22, jitter=0.4),
        "ballheads": cloud(59, rx=74, ry=48, count=6, bulge=0.7),
        "fire_ball": burst(60, spikes=10, outer=(98, 68), inner=(70, 48), jitter=0.15, curved=True),
        "lenis": wobbly_oval(61, 96, 62, count=10, wobble=0.025),
        "yes_bird_man": wobbly_oval(62, 92, 62, count=9, wobble=0.1),
        "balloon4": rectangle(radius=10, inset=6),
        "balloon7": superellipse(2.4, 96, 60, tilt=8, egg=0.1),
        "Roughly Rectangle": rectangle(radius=12, inset=8, wobble=3.0, seed=71),
        "Roughly Square": rectangle(radius=12, wobble=3.0, seed=72, width=128, height=128),
        "Alien thoughts": cloud(81, rx=80, ry=54, count=11, bulge=0.6, jitter=0.3),
        "Love bite": heart(bite=(0, 0, 22)),
        "Love Hate": cracked_heart(),
        "Love Power": spiked_heart(),
        "Love Wrong": heart(tilt=0.12, dip=0.28),
    }
    folder = os.path.join(RESOURCES, "bubble")
    os.makedirs(folder, exist_ok=True)
    for name, data in shapes.items():
        write_svg(os.path.join(folder, name + ".svg"), BW, BH, [(data, BLACK)])


# ---------------------------------------------------------------------------------------------
# Tails: a wedge from a base 100 wide at y = 0 to its tip at (50, 100)


TW, TL = 100.0, 100.0


def curve_xs(points, steps=16):
    """The x of points along the smooth open curve through the points."""
    xs = [points[0][0]]
    start = points[0]
    for c1, c2, end in smooth_open_segments(points):
        for k in range(1, steps + 1):
            t = k / steps
            u = 1 - t
            xs.append(u ** 3 * start[0] + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t ** 3 * end[0])
        start = end
    return xs


def tail(profile=1.0, bend=0.0, waves=0.0, amplitude=0.0, tip=0.0, samples=14):
    """The wedge's half width falls from 50 at the base to `tip` at the end as (1 - t)^profile
    (above 1 the sides are hollow, below 1 they bulge); its centre line swings sideways by
    `bend` (one arc) or by `amplitude` over `waves` half waves. The swing is scaled down where
    needed so that the outline never leaves the base's width."""
    def half_width(t):
        return tip + (TW / 2 - tip) * (1 - t) ** profile

    def swing(t):
        s = bend * math.sin(math.pi * t)
        if waves:
            s += amplitude * math.sin(math.pi * waves * t) * (1 - t * 0.5)
        return s

    ts = [i / samples for i in range(samples + 1)]
    # Keep the whole outline, curves included, within the base's width (so the base spans the
    # artwork's bounds): lessen the swing until it fits.
    scale = 1.0
    while True:
        right = [(TW / 2 + scale * swing(t) + half_width(t), TL * t) for t in ts]
        left = [(TW / 2 + scale * swing(t) - half_width(t), TL * t) for t in ts]
        xs = [x for side in (right, left) for x in curve_xs(side)]
        if (min(xs) >= 0 and max(xs) <= TW) or scale < 0.01:
            break
        scale *= 0.9
    if tip > 0:
        # A round end: the last points meet in a cap whose lowest point is the tip.
        right[-1] = (TW / 2 + tip * 0.7, TL - tip * 0.3)
        left[-1] = (TW / 2 - tip * 0.7, TL - tip * 0.3)
    parts = ["M " + pt(left[0]), "L " + pt(right[0])]
    for c1, c2, end in smooth_open_segments(right):
        parts.append("C " + pt(c1) + " " + pt(c2) + " " + pt(end))
    if tip > 0:
        k = tip * 0.55
        parts.append("C " + pt((right[-1][0], right[-1][1] + k * 0.5)) + " " + pt((TW / 2 + k, TL)) + " " + pt((TW / 2, TL)))
        parts.append("C " + pt((TW / 2 - k, TL)) + " " + pt((left[-1][0], left[-1][1] + k * 0.5)) + " " + pt(left[-1]))
    else:
        parts.append("L " + pt((TW / 2, TL)))
    back = list(reversed(left))
    if tip == 0:
        back[0] = (TW / 2, TL)
    for c1, c2, end in smooth_open_segments(back):
        parts.append("C " + pt(c1) + " " + pt(c2) + " " + pt(end))
    parts.append("Z")
    return " ".join(parts)


def tails():
    shapes = {
        "Tail 01": tail(profile=1.0),
        "Tail 02": tail(profile=1.35),
        "Tail 03": tail(profile=0.8),
        "Tail 04": tail(profile=1.6),
        "Tail 05": tail(profile=1.2, bend=12),
        "Tail 06": tail(profile=1.2, bend=-12),
        "Tail 07": tail(profile=1.5, bend=18),
        "Tail 08": tail(profile=1.5, bend=-18),
        "Tail 09": tail(profile=1.3, waves=2, amplitude=10),
        "Tail 10": tail(profile=1.3, waves=3, amplitude=9),
        "Tail 11": tail(profile=1.4, waves=4, amplitude=7),
        "Tail 12": tail(profile=1.0, tip=4),
        "Tail 13": tail(profile=1.3, tip=6),
        "Tail 14": tail(profile=2.0),
        "Tail 15": tail(profile=2.0, bend=10),
        "Tail 16": tail(profile=2.0, bend=-10),
        "Tail 17": tail(profile=1.2, waves=2, amplitude=-10),
        "Tail 18": tail(profile=1.3, bend=8),
        "Tail 19": tail(profile=1.3, bend=-8),
        "Tail 20": tail(profile=1.1, waves=6, amplitude=5),
        "Tail 21": tail(profile=1.6, bend=14, tip=3),
        "Tail 22": tail(profile=1.6, bend=-14, tip=3),
        "Tail 23": tail(profile=0.9, bend=6),
        "Tail 24": tail(profile=2.4, waves=3, amplitude=6),
    }
    folder = os.path.join(RESOURCES, "tail")
    os.makedirs(folder, exist_ok=True)
    for name, data in shapes.items():
        write_svg(os.path.join(folder, name + ".svg"), TW, TL, [(data, BLUE)])


# ---------------------------------------------------------------------------------------------
# Brushes: artwork laid along a stroke, x along it and y across it


def brushes():
    folder = os.path.join(RESOURCES, "brush")
    os.makedirs(folder, exist_ok=True)
    # "marker": an even band with slightly rounded, chisel-cut ends.
    length, half = 200.0, 10.0
    marker = ("M 0 %s C 0 %s 2 %s 6 %s L %s %s C %s %s %s %s %s %s L 6 %s C 2 %s 0 %s 0 %s Z" % (
        num(-half * 0.6), num(-half * 0.9), num(-half), num(-half), num(length - 4), num(-half),
        num(length), num(-half * 0.8), num(length), num(half * 0.2), num(length - 2), num(half),
        num(half), num(half), num(half * 0.9), num(half * 0.4)))
    write_svg(os.path.join(folder, "marker.svg"), length, 2 * half, [(marker, BLACK)])
    # "ink": a stroke that swells in the middle and thins to points at both ends.
    top = [(length * i / 20, -half * math.sin(math.pi * i / 20) ** 0.8) for i in range(21)]
    bottom = [(x, -y * 0.8) for x, y in reversed(top)]
    parts = ["M " + pt(top[0])]
    for c1, c2, end in smooth_open_segments(top):
        parts.append("C " + pt(c1) + " " + pt(c2) + " " + pt(end))
    for c1, c2, end in smooth_open_segments(bottom):
        parts.append("C " + pt(c1) + " " + pt(c2) + " " + pt(end))
    parts.append("Z")
    write_svg(os.path.join(folder, "ink.svg"), length, 2 * half, [(" ".join(parts), BLACK)])


# ---------------------------------------------------------------------------------------------
# Textures: tileable pictures (every pattern repeats exactly over the picture's size)


def periodic_noise(size, cells, seed):
    """Smooth value noise that tiles: a lattice of cells x cells random values, wrapped."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def fade(t):
        return t * t * (3 - 2 * t)

    def value(x, y):
        fx, fy = x * cells / size, y * cells / size
        ix, iy = int(math.floor(fx)), int(math.floor(fy))
        tx, ty = fade(fx - ix), fade(fy - iy)
        a = lattice[iy % cells][ix % cells]
        b = lattice[iy % cells][(ix + 1) % cells]
        c = lattice[(iy + 1) % cells][ix % cells]
        d = lattice[(iy + 1) % cells][(ix + 1) % cells]
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty
    return value


def textures():
    folder = os.path.join(RESOURCES, "nixelTexture")
    os.makedirs(folder, exist_ok=True)
    size = 128

    # "Alien": green and violet cells with glowing rims, from waves whose periods divide the size.
    waves = [(3, 1, 0.3), (1, 4, 1.1), (-2, 3, 2.0), (4, -1, 0.7)]

    def alien(x, y):
        v = sum(math.sin(2 * math.pi * (a * x + b * y) / size + p) for a, b, p in waves) / len(waves)
        rim = math.exp(-((v * 3.2) ** 2))
        r = 70 + 90 * max(0.0, -v) + 120 * rim
        g = 110 + 110 * max(0.0, v) + 100 * rim
        b = 90 + 130 * max(0.0, -v) + 60 * rim
        return (clamp8(r), clamp8(g), clamp8(b), 255)
    write_png(os.path.join(folder, "Alien.png"), size, size, alien)

    # "Paper": warm paper with a soft grain and fibres.
    coarse = periodic_noise(size, 8, 91)
    fine = periodic_noise(size, 32, 92)
    grain = random.Random(93)
    speckle = [[grain.uniform(-6, 6) for _ in range(size)] for _ in range(size)]

    def paper(x, y):
        v = 0.6 * coarse(x, y) + 0.4 * fine(x, y)
        base = 214 + 26 * v + speckle[y][x]
        return (clamp8(base + 12), clamp8(base + 4), clamp8(base - 14), 255)
    write_png(os.path.join(folder, "Paper.png"), size, size, paper)


# ---------------------------------------------------------------------------------------------
# The placeholder picture: a small landscape that previews show filters on


def placeholder_picture():
    folder = os.path.join(RESOURCES, "images")
    os.makedirs(folder, exist_ok=True)
    width, height = 240, 160
    sun = (178.0, 46.0, 20.0)

    def hill(x, base, amplitude, period, phase):
        return base - amplitude * math.sin(2 * math.pi * x / period + phase)

    def shade(px, py):
        samples = 2
        acc = [0.0, 0.0, 0.0]
        for sy in range(samples):
            for sx in range(samples):
                x = px + (sx + 0.5) / samples
                y = py + (sy + 0.5) / samples
                t = y / height
                colour = (90 + 110 * t, 150 + 80 * t, 230 + 20 * t)  # sky, lighter near the horizon
                d = math.hypot(x - sun[0], y - sun[1])
                if d < sun[2]:
                    colour = (255, 214, 90)
                elif d < sun[2] + 10:
                    f = (d - sun[2]) / 10
                    colour = tuple(c * f + s * (1 - f) for c, s in zip(colour, (255, 236, 170)))
                if y > hill(x, 112, 14, 200, 0.8):
                    colour = (96, 150, 84)
                if y > hill(x, 130, 10, 130, 2.3):
                    colour = (64, 118, 60)
                # A red-roofed house on the near hill.
                if 52 <= x <= 80 and 104 <= y <= 126:
                    colour = (236, 228, 210)
                if 48 <= x <= 84 and y < 104 and y > 104 - (18 - abs(x - 66)) and y >= 88:
                    colour = (196, 62, 48)
                if 62 <= x <= 70 and 114 <= y <= 126:
                    colour = (120, 76, 46)
                for i in range(3):
                    acc[i] += colour[i]
        n = samples * samples
        return (clamp8(acc[0] / n), clamp8(acc[1] / n), clamp8(acc[2] / n), 255)
    write_png(os.path.join(folder, "image-default.png"), width, height, shade)


# ---------------------------------------------------------------------------------------------
# The stand-in for a photo whose picture cannot be found: a grey card with a question mark


def question_mark_picture():
    folder = os.path.join(RESOURCES, "images")
    os.makedirs(folder, exist_ok=True)
    size = 128
    cx, cy = size / 2.0, size / 2.0
    ring_radius, ring_width = 26.0, 11.0

    def on_mark(x, y):
        # The hook: the upper three quarters of a ring, open at the lower left.
        dx, dy = x - cx, y - (cy - 18)
        d = math.hypot(dx, dy)
        angle = math.atan2(dy, dx)
        if abs(d - ring_radius) <= ring_width / 2 and not (math.pi / 2 < angle <= math.pi):
            return True
        # The stem down from the hook's end, then the dot.
        if abs(x - cx) <= ring_width / 2 and cy - 18 + ring_radius - 2 <= y <= cy + 22:
            return True
        return math.hypot(x - cx, y - (cy + 40)) <= 8

    def shade(px, py):
        samples = 3
        covered = 0
        for sy in range(samples):
            for sx in range(samples):
                if on_mark(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples):
                    covered += 1
        f = covered / float(samples * samples)
        card = (214, 214, 218)
        ink = (96, 96, 104)
        colour = tuple(c * (1 - f) + k * f for c, k in zip(card, ink))
        # A thin darker border so the card shows on white.
        if px < 2 or py < 2 or px >= size - 2 or py >= size - 2:
            colour = (150, 150, 156)
        return (clamp8(colour[0]), clamp8(colour[1]), clamp8(colour[2]), 255)
    write_png(os.path.join(folder, "question-mark.png"), size, size, shade)


# ---------------------------------------------------------------------------------------------
# ---------------------------------------------------------------- filter looks

FILTER_NAME_KEY = "CIAttributeFilterName"

# Each look is a chain of filters the imaging engine provides, applied in order. Input values
# are text, as the look reader expects: colours "r g b a", vectors "[x y]", plain numbers.
FILTER_LOOKS = {
    "Sepia": [
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.6 0.45 0.3 1", "inputIntensity": "1"},
        {FILTER_NAME_KEY: "CIColorControls", "inputContrast": "1.05"},
    ],
    "Black and White": [
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "0", "inputContrast": "1.15"},
    ],
    "Soft Focus": [
        {FILTER_NAME_KEY: "CIGaussianBlur", "inputRadius": "1.5"},
        {FILTER_NAME_KEY: "CIColorControls", "inputBrightness": "0.04", "inputContrast": "0.92"},
    ],
    "Cool": [
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.45 0.6 0.9 1", "inputIntensity": "0.3"},
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "1.15"},
    ],
    "Warm": [
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.95 0.7 0.45 1", "inputIntensity": "0.3"},
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "1.15"},
    ],
    "Vintage": [
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "0.6", "inputContrast": "0.9",
         "inputBrightness": "0.03"},
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.8 0.65 0.45 1", "inputIntensity": "0.5"},
        {FILTER_NAME_KEY: "CIGaussianBlur", "inputRadius": "0.8"},
    ],
    "Sharpen": [
        {FILTER_NAME_KEY: "CISharpenLuminance", "inputSharpness": "1", "inputRadius": "2.5"},
    ],
    "Dream": [
        {FILTER_NAME_KEY: "CIGaussianBlur", "inputRadius": "4"},
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "1.3", "inputBrightness": "0.06",
         "inputContrast": "0.9"},
    ],
}


def write_filter_looks(resources_dir):
    """The looks of the filter menu: Resources/filter/<name>.iFilter, XML property lists."""
    folder = os.path.join(resources_dir, "filter")
    os.makedirs(folder, exist_ok=True)
    for name, chain in FILTER_LOOKS.items():
        with open(os.path.join(folder, name + ".iFilter"), "wb") as f:
            plistlib.dump({"Filters": chain}, f, fmt=plistlib.FMT_XML, sort_keys=True)

# ---------------------------------------------------------------------------------------------
# ---------------------------------------------------------------- gradients

# Types of a gradient file: 0 linear (at "angle" degrees, from +x towards +y, y running down),
# 1 radial (from the centre out to a circle about the relative centre "centre", -1...1).
LINEAR, RADIAL = 0, 1

# name: (type, angle, centre, [(offset, (r, g, b, a)), ...]); stops in list order. Two stops at
# one offset make a hard edge.
GRADIENTS = {
    "Sky": (LINEAR, 90, (0, 0), [(0.0, (0.40, 0.62, 0.95, 1)), (1.0, (0.85, 0.93, 1.00, 1))]),
    "Sunset": (LINEAR, 90, (0, 0), [(0.0, (0.20, 0.12, 0.40, 1)), (0.45, (0.85, 0.25, 0.30, 1)),
                                    (0.75, (0.98, 0.55, 0.20, 1)), (1.0, (1.00, 0.85, 0.45, 1))]),
    "Sea": (LINEAR, 90, (0, 0), [(0.0, (0.55, 0.85, 0.90, 1)), (1.0, (0.02, 0.20, 0.40, 1))]),
    "Grass": (LINEAR, 90, (0, 0), [(0.0, (0.60, 0.85, 0.35, 1)), (1.0, (0.15, 0.45, 0.10, 1))]),
    "Night": (LINEAR, 90, (0, 0), [(0.0, (0.00, 0.00, 0.08, 1)), (1.0, (0.10, 0.15, 0.35, 1))]),
    "Metal": (LINEAR, 90, (0, 0), [(0.0, (0.55, 0.56, 0.58, 1)), (0.45, (0.95, 0.95, 0.96, 1)),
                                   (0.55, (0.70, 0.71, 0.73, 1)), (1.0, (0.40, 0.41, 0.43, 1))]),
    "Fire": (LINEAR, 270, (0, 0), [(0.0, (0.60, 0.05, 0.00, 1)), (0.5, (0.95, 0.45, 0.05, 1)),
                                   (1.0, (1.00, 0.95, 0.40, 1))]),
    "Rainbow": (LINEAR, 0, (0, 0), [(0.0, (0.90, 0.10, 0.10, 1)), (0.2, (0.98, 0.60, 0.10, 1)),
                                    (0.4, (0.98, 0.95, 0.20, 1)), (0.6, (0.20, 0.75, 0.25, 1)),
                                    (0.8, (0.20, 0.40, 0.90, 1)), (1.0, (0.55, 0.20, 0.75, 1))]),
    "Horizon": (LINEAR, 90, (0, 0), [(0.0, (0.55, 0.75, 0.98, 1)), (0.6, (0.85, 0.92, 1.00, 1)),
                                     (0.6, (0.85, 0.75, 0.55, 1)), (1.0, (0.55, 0.42, 0.25, 1))]),
    "Fade": (LINEAR, 0, (0, 0), [(0.0, (1, 1, 1, 1)), (1.0, (1, 1, 1, 0))]),
    "Spotlight": (RADIAL, 0, (-0.3, -0.3), [(0.0, (1, 1, 1, 1)), (1.0, (0.15, 0.15, 0.15, 1))]),
    "Glow": (RADIAL, 0, (0, 0), [(0.0, (1.00, 0.98, 0.70, 1)), (0.6, (1.00, 0.75, 0.20, 1)),
                                 (1.0, (0.90, 0.35, 0.05, 1))]),
    "Bubble": (RADIAL, 0, (0.4, 0.5), [(0.0, (1, 1, 1, 1)), (0.7, (0.92, 0.95, 1.00, 1)),
                                       (1.0, (0.70, 0.78, 0.92, 1))]),
    "Vignette": (RADIAL, 0, (0, 0), [(0.0, (1, 1, 1, 0)), (0.6, (0, 0, 0, 0)), (1.0, (0, 0, 0, 0.8))]),
}


def point_text(x, y):
    """A point as the application writes it: "{x, y}" with the shortest numbers."""
    def short(v):
        text = repr(float(v))
        return text[:-2] if text.endswith(".0") else text
    return "{%s, %s}" % (short(x), short(y))


def write_gradients(resources_dir):
    """The gradient presets: Resources/gradients/<name>.gradient, XML property lists."""
    folder = os.path.join(resources_dir, "gradients")
    os.makedirs(folder, exist_ok=True)
    for name, (kind, angle, centre, stops) in GRADIENTS.items():
        plist = {
            "GradientType": kind,
            "GradientAngle": float(angle),
            "GradientOffset": point_text(*centre),
            "GradientColorStops": [
                {"ColorStopOffset": float(offset),
                 "ColorStopColor": "%f %f %f %f" % color}
                for offset, color in stops
            ],
        }
        with open(os.path.join(folder, name + ".gradient"), "wb") as f:
            plistlib.dump(plist, f, fmt=plistlib.FMT_XML, sort_keys=True)


def main():
    bubbles()
    tails()
    brushes()
    textures()
    placeholder_picture()
    question_mark_picture()
    write_filter_looks(RESOURCES)
    write_gradients(RESOURCES)


if __name__ == "__main__":
    main()
