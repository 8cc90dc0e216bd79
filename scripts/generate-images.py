#!/usr/bin/env python3
"""Draws the application's small interface images: the four resize cursors, the count badges,
the style-chooser handle, the editors' handles, the crosshair artwork of the tool cursors, the
reshape tool bar's tool images, the shine of the ripple transition, the particle of the sparkle
burst, the style inspector's tab pictures, and the image-editing window's glow and body, its tool
buttons, layer tabs and one icon per tool, written as PNG files to Resources/images/. Only
Python's standard library is used;
shapes are drawn by supersampling signed-distance tests, so the edges are anti-aliased.

Run from anywhere: python3 scripts/generate-images.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "Resources", "images")
SAMPLES = 4  # per axis


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0-255, straight alpha."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, layers):
    """layers: list of (coverage(x, y) -> bool, (r, g, b, a)) painted in order, source-over."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            # Accumulate premultiplied colour over the subsamples.
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    c = [0.0, 0.0, 0.0, 0.0]
                    for inside, (r, g, b, a) in layers:
                        if inside(x, y):
                            fa = a / 255.0
                            c = [r / 255.0 * fa + c[0] * (1 - fa), g / 255.0 * fa + c[1] * (1 - fa),
                                 b / 255.0 * fa + c[2] * (1 - fa), fa + c[3] * (1 - fa)]
                    for i in range(4):
                        acc[i] += c[i]
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(min(1.0, acc[i] / n / a) * 255)) for i in range(3))
                           + (int(round(a * 255)),))
        rows.append(row)
    return rows


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def double_arrow(cx, cy, angle, half_length, head, shaft, grow=0.0):
    """A double-headed arrow through (cx, cy) along angle (radians), grown outward by grow."""
    dx, dy = math.cos(angle), math.sin(angle)
    nx, ny = -dy, dx
    L = half_length + grow
    H = head + grow
    S = shaft / 2 + grow
    # Outline in the arrow's own frame (u along, v across), then turned.
    local = [(L, 0), (L - H, H), (L - H, S), (-(L - H), S), (-(L - H), H), (-L, 0),
             (-(L - H), -H), (-(L - H), -S), (L - H, -S), (L - H, -H)]
    return polygon([(cx + u * dx + v * nx, cy + u * dy + v * ny) for u, v in local])


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and x0 <= x <= x1 and y0 <= y <= y1
    return inside


def cursors():
    # Resize0 horizontal, Resize1 diagonal rising to the right, Resize2 vertical, Resize3
    # diagonal falling to the right; 16 x 16 with the hot spot in the middle (8, 8).
    angles = {"Resize0": 0.0, "Resize1": -math.pi / 4, "Resize2": math.pi / 2, "Resize3": math.pi / 4}
    for name, angle in angles.items():
        half = 7.0 if angle in (0.0, math.pi / 2) else 7.6
        layers = [
            (double_arrow(8, 8, angle, half, 3.6, 1.6, grow=1.0), (255, 255, 255, 255)),
            (double_arrow(8, 8, angle, half, 3.6, 1.6), (0, 0, 0, 255)),
        ]
        write_png(os.path.join(OUT, name + ".png"), 16, 16, render(16, 16, layers))


def badges():
    # Red count badges with a white rim and a soft shadow; the numbers are drawn over them by
    # the application, starting 13 points below the badge's top edge.
    sizes = {"badge1&2": 48, "badge3": 62, "badge4": 76, "badge5": 92}
    for name, width in sizes.items():
        height = 48
        top, bottom = 4.0, 44.0
        radius = (bottom - top) / 2
        layers = [
            (rounded_rect(3.0, top + 1.5, width - 3.0, bottom + 1.5, radius), (0, 0, 0, 70)),
            (rounded_rect(3.0, top, width - 3.0, bottom, radius), (255, 255, 255, 255)),
            (rounded_rect(5.5, top + 2.5, width - 5.5, bottom - 2.5, radius - 2.5), (214, 38, 30, 255)),
            (rounded_rect(7.5, top + 4.0, width - 7.5, (top + bottom) / 2, radius - 5), (255, 255, 255, 40)),
        ]
        write_png(os.path.join(OUT, name + ".png"), width, height, render(width, height, layers))


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def chooser_button_disc(c):
    # The disc of the round chooser buttons beside a selected element, centred at (c, c): a soft
    # shadow below, a white rim and a dark face.
    return [
        (circle(c, c + 1.0, 10.5), (0, 0, 0, 60)),
        (circle(c, c, 10.0), (255, 255, 255, 255)),
        (circle(c, c, 8.5), (58, 61, 70, 255)),
    ]


def style_chooser_handle():
    # The round button that opens the style carrousel of a selected element or sheet: a dark
    # disc with a white rim and a soft shadow, holding three style swatches on a ring.
    size = 22
    c = size / 2.0
    layers = chooser_button_disc(c)
    swatches = [(-90.0, (215, 90, 161, 255)), (30.0, (90, 170, 225, 255)), (150.0, (245, 200, 70, 255))]
    for degrees, colour in swatches:
        a = math.radians(degrees)
        x, y = c + 4.0 * math.cos(a), c + 4.0 * math.sin(a)
        layers.append((circle(x, y, 3.3), (255, 255, 255, 255)))
        layers.append((circle(x, y, 2.4), colour))
    write_png(os.path.join(OUT, "handle_stylechooser.png"), size, size, render(size, size, layers))


def editor_handles():
    # The square an editor draws on each resize handle: 8 x 8, white with a dark rim.
    layers = [
        (lambda x, y: 0 <= x <= 8 and 0 <= y <= 8, (48, 48, 48, 255)),
        (lambda x, y: 1 <= x <= 7 and 1 <= y <= 7, (255, 255, 255, 255)),
    ]
    write_png(os.path.join(OUT, "editor-resize-handle.png"), 8, 8, render(8, 8, layers))
    # A locked element's handle: grey, with no white to grab.
    layers = [
        (lambda x, y: 0 <= x <= 8 and 0 <= y <= 8, (48, 48, 48, 255)),
        (lambda x, y: 1 <= x <= 7 and 1 <= y <= 7, (150, 150, 150, 255)),
    ]
    write_png(os.path.join(OUT, "editor-resize-handle-locked.png"), 8, 8, render(8, 8, layers))
    # The rotate knob: a green disc with a dark rim and a white arc, 16 x 16.
    def arc(x, y):
        d = math.hypot(x - 8, y - 8)
        return 3.2 <= d <= 4.6 and not (x > 8 and y < 8)
    layers = [
        (circle(8, 8, 7.5), (48, 48, 48, 255)),
        (circle(8, 8, 6.5), (90, 190, 90, 255)),
        (arc, (255, 255, 255, 255)),
    ]
    write_png(os.path.join(OUT, "handle_rotate.png"), 16, 16, render(16, 16, layers))
    # The move knob: a blue disc with a white cross of arrows, 35 x 35.
    def cross(x, y):
        return (abs(x - 17.5) <= 1.5 and 7 <= y <= 28) or (abs(y - 17.5) <= 1.5 and 7 <= x <= 28)
    layers = [
        (circle(17.5, 17.5, 12), (48, 48, 48, 255)),
        (circle(17.5, 17.5, 11), (80, 130, 210, 255)),
        (cross, (255, 255, 255, 255)),
    ]
    write_png(os.path.join(OUT, "handle_move.png"), 35, 35, render(35, 35, layers))


def segment(x0, y0, x1, y1, half_width):
    """A thick line from (x0, y0) to (x1, y1) with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2
    return inside


def any_of(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def curve(points, half_width):
    """A thick quadratic curve through control points p0, p1, p2, as short straight pieces."""
    (ax, ay), (bx, by), (cx, cy) = points
    pieces = []
    steps = 12
    last = (ax, ay)
    for i in range(1, steps + 1):
        t = i / steps
        x = (1 - t) ** 2 * ax + 2 * (1 - t) * t * bx + t * t * cx
        y = (1 - t) ** 2 * ay + 2 * (1 - t) * t * by + t * t * cy
        pieces.append(segment(last[0], last[1], x, y, half_width))
        last = (x, y)
    return any_of(*pieces)


def crosshair():
    # The crosshair of the tool cursors: 16 x 16, black lines with a white rim, the hot spot on
    # the pixel (7, 7) where the lines cross.
    def lines(grow):
        return any_of(lambda x, y: 7 - grow <= x <= 8 + grow and 0.5 - grow <= y <= 14.5 + grow and abs(y - 7.5) >= 2 - grow,
                      lambda x, y: 7 - grow <= y <= 8 + grow and 0.5 - grow <= x <= 14.5 + grow and abs(x - 7.5) >= 2 - grow)
    layers = [(lines(1.0), (255, 255, 255, 255)), (lines(0.0), (0, 0, 0, 255))]
    write_png(os.path.join(OUT, "cursor-crosshair.png"), 16, 16, render(16, 16, layers))


def shape_chooser_handle():
    # The reshape button next to a selected element's bottom-left handle: a dark disc with a
    # white rim holding an orange bent outline with a corner marker, 22 x 22.
    size = 22
    c = size / 2.0
    layers = chooser_button_disc(c) + [
        (curve(((5.5, 14.5), (9.0, 4.0), (16.5, 8.0)), 1.1), (255, 160, 40, 255)),
        (circle(16.0, 8.5, 2.0), (255, 255, 255, 255)),
        (circle(16.0, 8.5, 1.2), (255, 160, 40, 255)),
    ]
    write_png(os.path.join(OUT, "handle_shapechooser.png"), size, size, render(size, size, layers))


def nixel_edit_button():
    # The button beside a selected photo that opens it for image editing: the chooser disc
    # holding a small framed landscape (a sun over two hills) with a pencil across its corner.
    size = 22
    c = size / 2.0
    inside_frame = lambda x, y: 5.5 <= x <= 16.5 and 6.5 <= y <= 15.5
    layers = chooser_button_disc(c) + [
        (inside_frame, (255, 255, 255, 255)),
        (lambda x, y: 6.5 <= x <= 15.5 and 7.5 <= y <= 14.5, (120, 190, 235, 255)),
        (circle(13.0, 9.5, 1.6), (255, 210, 60, 255)),
        (lambda x, y: 6.5 <= x <= 15.5 and 7.5 <= y <= 14.5 and y >= 12.5 - 0.6 * abs(x - 9.0), (80, 165, 80, 255)),
        (segment(12.0, 17.5, 17.5, 12.0, 1.3), (255, 160, 40, 255)),
    ]
    write_png(os.path.join(OUT, "editor-nixel-button.png"), size, size, render(size, size, layers))


def shape_tools():
    # The seven tools of the reshape tool bar, 18 x 18: light strokes with a dark rim and orange
    # accents, readable on the dark tool bar and beside the crosshair on a white page: select,
    # bend, smooth, add corner, delete corner, clone part, delete part.
    dark = (30, 30, 34, 230)
    light = (240, 240, 240, 255)
    orange = (255, 150, 30, 255)

    def stroked(make, colour):
        # The shape grown by one point in the rim colour, then the shape itself.
        return [(make(1.0), dark), (make(0.0), colour)]

    def marker(x, y):
        return [(circle(x, y, 2.6), dark), (circle(x, y, 1.7), orange)]

    arrow = [(3.5, 1.5), (3.5, 14.5), (6.6, 11.6), (9.0, 16.3), (11.2, 15.2), (8.9, 10.7), (13.0, 10.7)]

    def grown_polygon(points, grow):
        cx = sum(x for x, _ in points) / len(points)
        cy = sum(y for _, y in points) / len(points)
        scaled = []
        for x, y in points:
            d = math.hypot(x - cx, y - cy) or 1.0
            scaled.append((x + (x - cx) / d * grow, y + (y - cy) / d * grow))
        return polygon(scaled)

    tools = {
        "shapetransform_select": stroked(lambda g: grown_polygon(arrow, g), light),
        "shapetransform_bend": stroked(lambda g: any_of(segment(2, 15, 7, 4, 0.8 + g),
                                                         curve(((7, 4), (14, 6), (16, 15)), 0.8 + g)), light)
                               + marker(7, 4),
        "shapetransform_smooth": stroked(lambda g: curve(((2, 15), (9, -3), (16, 15)), 0.8 + g), light) + marker(9, 6.2),
        "shapetransform_addpoint": stroked(lambda g: segment(2, 14, 16, 14, 0.8 + g), light)
                                   + stroked(lambda g: any_of(segment(9, 2.5, 9, 10.0, 1.0 + g),
                                                              segment(5, 6.3, 13, 6.3, 1.0 + g)), orange)
                                   + marker(9, 14),
        "shapetransform_deletepoint": stroked(lambda g: segment(2, 14, 16, 14, 0.8 + g), light)
                                      + stroked(lambda g: segment(5, 6.3, 13, 6.3, 1.0 + g), orange)
                                      + marker(9, 14),
        "shapetransform_clonepart": [(circle(7, 7.5, 5.6), dark), (circle(7, 7.5, 4.4), light),
                                     (circle(11.5, 11, 5.6), dark), (circle(11.5, 11, 4.4), orange)],
        "shapetransform_deletepart": [(circle(9, 9, 7.2), dark), (circle(9, 9, 6.0), light)]
                                     + stroked(lambda g: any_of(segment(6, 6, 12, 12, 1.1 + g),
                                                                segment(12, 6, 6, 12, 1.1 + g)), orange),
    }
    for name, layers in tools.items():
        write_png(os.path.join(OUT, name + ".png"), 18, 18, render(18, 18, layers))


def part_editing_images():
    # The small rotate knob of a selected part: the rotate knob's look at 11 x 11.
    def arc(x, y):
        d = math.hypot(x - 5.5, y - 5.5)
        return 2.2 <= d <= 3.2 and not (x > 5.5 and y < 5.5)
    layers = [
        (circle(5.5, 5.5, 5.2), (48, 48, 48, 255)),
        (circle(5.5, 5.5, 4.4), (90, 190, 90, 255)),
        (arc, (255, 255, 255, 255)),
    ]
    write_png(os.path.join(OUT, "handle_rotate_small.png"), 11, 11, render(11, 11, layers))
    # The canvas's cursor while a text is edited in place: an arrow with a green tick, its hot
    # spot at the arrow's tip (0, 0).
    arrow = polygon([(0.5, 0.5), (0.5, 12.5), (3.6, 9.6), (5.8, 14.2), (7.6, 13.4), (5.4, 8.9), (9.6, 8.9)])
    arrow_rim = polygon([(0.0, -0.6), (0.0, 14.0), (3.4, 10.9), (5.4, 15.4), (8.9, 13.9), (6.9, 9.9), (11.2, 9.9)])
    def tick(x, y):
        # Two strokes: down from (9, 11) to (11, 13.5), up to (15, 8).
        def near(ax, ay, bx, by, w):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= w
        return near(9.0, 11.0, 11.0, 13.5, 1.1) or near(11.0, 13.5, 15.0, 8.0, 1.1)
    layers = [
        (arrow_rim, (255, 255, 255, 255)),
        (arrow, (0, 0, 0, 255)),
        (lambda x, y: tick(x, y) or False, (40, 160, 60, 255)),
    ]
    write_png(os.path.join(OUT, "CursorOK.png"), 16, 16, render(16, 16, layers))


def bend_and_tail_handles():
    # The corner marker of the bend tools: an orange disc with a dark rim, 9 x 9.
    layers = [
        (circle(4.5, 4.5, 4.4), (60, 40, 20, 255)),
        (circle(4.5, 4.5, 3.4), (255, 128, 0, 255)),
        (circle(3.6, 3.6, 1.2), (255, 200, 140, 255)),
    ]
    write_png(os.path.join(OUT, "handle_orange.png"), 9, 9, render(9, 9, layers))
    # The move handle on a balloon tail's head: a blue disc with a white rim, 11 x 11.
    layers = [
        (circle(5.5, 5.5, 5.4), (40, 40, 60, 255)),
        (circle(5.5, 5.5, 4.6), (255, 255, 255, 255)),
        (circle(5.5, 5.5, 3.4), (40, 110, 230, 255)),
    ]
    write_png(os.path.join(OUT, "handle_blue.png"), 11, 11, render(11, 11, layers))


def palette_resize_grips():
    # The corner grip of the floating palettes, 16 x 16 for the bottom-right corner: three
    # diagonal ridges, light over dark. The "blank" twin shows where a grip that does not
    # resize sits: nothing at all.
    ridges = []
    for k, offset in enumerate((4.0, 8.0, 12.0)):
        ridges.append((segment(16.0 - offset + 1.0, 15.0, 15.0, 16.0 - offset + 1.0, 0.6), (255, 255, 255, 110)))
        ridges.append((segment(16.0 - offset + 2.0, 15.5, 15.5, 16.0 - offset + 2.0, 0.6), (0, 0, 0, 150)))
    write_png(os.path.join(OUT, "palette-resize-bottomright.png"), 16, 16, render(16, 16, ridges))
    write_png(os.path.join(OUT, "palette-resize-bottomrightblank.png"), 16, 16, render(16, 16, []))


def ripple_shine():
    # What the ripple transition adds where its wave slopes: read left to right by the slope,
    # from facing away (-1) to facing the light (+1). Only a narrow band near the light shines,
    # white, so the wave shows as a thin glint on the picture. 256 x 8.
    width, height = 256, 8
    row = []
    for px in range(width):
        x = (px + 0.5) / width
        a = 220.0 * math.exp(-((x - 0.8) / 0.08) ** 2) + 60.0 * math.exp(-((x - 0.8) / 0.2) ** 2)
        row.append((255, 255, 255, int(round(min(255.0, a)))))
    write_png(os.path.join(OUT, "restrictedshine.png"), width, height, [row] * height)


def sparkle():
    # One particle of the burst played over a picture back from the image-editing mode: a
    # four-pointed star with a warm glow around a white core, 32 x 32, alpha fading to nothing
    # at the edge.
    size = 32
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x = (px + 0.5) / size * 2 - 1
            y = (py + 0.5) / size * 2 - 1
            r = math.hypot(x, y)
            core = math.exp(-(r / 0.16) ** 2)
            glow = 0.45 * math.exp(-(r / 0.45) ** 2)
            rays = 0.0
            for u, v in ((x, y), (y, x)):
                rays = max(rays, math.exp(-abs(u) / 0.05) * max(0.0, 1.0 - abs(v)) ** 2)
            a = min(1.0, core + glow + 0.9 * rays) * max(0.0, min(1.0, (1.0 - r) * 4))
            warm = min(1.0, core + rays)
            colour = (255, int(round(226 + 29 * warm)), int(round(150 + 105 * warm)))
            row.append(colour + (int(round(a * 255)),))
        rows.append(row)
    write_png(os.path.join(OUT, "sparkle.png"), size, size, rows)


def style_tabs():
    # The style inspector's tab pictures, 20 x 20, dark strokes on a light shape: a filled and
    # outlined square; a "T" over lines of text; a square with its shadow; a square over its
    # fading reflection; a framed photo with a hill and a sun.
    dark = (40, 40, 45, 255)
    size = 20
    fill_stroke = [
        (rounded_rect(3, 3, 17, 17, 2), dark),
        (rounded_rect(5, 5, 15, 15, 1), (240, 150, 40, 255)),
    ]
    font_text = [
        (rounded_rect(3, 2, 17, 5, 0.5), dark),
        (rounded_rect(8.5, 2, 11.5, 12, 0.5), dark),
        (rounded_rect(3, 14, 17, 15.4, 0.5), dark),
        (rounded_rect(3, 17, 13, 18.4, 0.5), dark),
    ]
    shadow_3d = [
        (rounded_rect(7, 7, 18, 18, 2), (0, 0, 0, 110)),
        (rounded_rect(2, 2, 14, 14, 2), dark),
        (rounded_rect(3.5, 3.5, 12.5, 12.5, 1), (245, 245, 245, 255)),
    ]
    reflection = [
        (rounded_rect(4, 1, 16, 10, 1.5), dark),
        (rounded_rect(5.5, 2.5, 14.5, 8.5, 1), (120, 170, 230, 255)),
        (rounded_rect(4, 11, 16, 15, 1.5), (40, 40, 45, 110)),
        (rounded_rect(4, 15, 16, 19, 1.5), (40, 40, 45, 50)),
    ]
    element_type = [
        (rounded_rect(1, 3, 19, 17, 1.5), dark),
        (rounded_rect(2.5, 4.5, 17.5, 15.5, 0.5), (190, 220, 250, 255)),
        (polygon([(2.5, 15.5), (8, 8), (12, 12.5), (14, 10.5), (17.5, 15.5)]), (70, 140, 70, 255)),
        (circle(14, 7.5, 1.8), (250, 200, 40, 255)),
    ]
    for name, layers in (("tab_fillstroke", fill_stroke), ("tab_fonttext", font_text),
                         ("tab_shadow3d", shadow_3d), ("tab_reflectioneffects", reflection),
                         ("tab_elementtype", element_type)):
        write_png(os.path.join(OUT, name + ".png"), size, size, render(size, size, layers))


def no_tool_effect_cursor():
    # The image-editing canvas's cursor for tools that act on the whole picture, where a press
    # does nothing: a ring crossed by a bar, black with a white rim, 24 x 24, its hot spot the
    # centre.
    def ring(grow):
        return lambda x, y: 7.0 - grow <= math.hypot(x - 12, y - 12) <= 10.0 + grow

    def bar(grow):
        return segment(6.0, 6.0, 18.0, 18.0, 1.5 + grow)

    layers = [(any_of(ring(1.0), bar(1.0)), (255, 255, 255, 255)),
              (any_of(ring(0.0), bar(0.0)), (40, 40, 40, 255))]
    write_png(os.path.join(OUT, "Nixel_No_tool_effect.png"), 24, 24, render(24, 24, layers))


# ---- The image-editing window ----------------------------------------------------------------
#
# The window's pictures share one geometry with the window view that lays the buttons out: the
# glow and the body are NIXEL_W x NIXEL_H; the layer tabs stand on an arc about TAB_CENTRE of
# radius TAB_RADIUS and peek over the body's top edge, which follows that arc a little inside it;
# the tool buttons stand on an arc about TOOL_CENTRE of radius TOOL_RADIUS, their round pictures
# 40 points left of each button's centre, and the body's right side bulges along that arc inside
# the pictures. (Coordinates here run y down, from the pictures' top-left corner.)
NIXEL_W, NIXEL_H = 1000, 760
TAB_CENTRE = (NIXEL_W / 2 - 30, NIXEL_H - (NIXEL_H / 2 - 240))
TAB_RADIUS = NIXEL_H / 2 + 170
TOOL_CENTRE = (NIXEL_W / 2 + 260, NIXEL_H - (NIXEL_H / 2 + 30))
TOOL_RADIUS = NIXEL_W / 2 - 210
BODY_LEFT, BODY_BOTTOM, BODY_CORNER = 20.0, 745.0, 30.0
BODY_BULGE = TOOL_RADIUS - 40   # about the tool pictures' centre
FOOT_TOP, FOOT_RIGHT = 650.0, 975.0


def body_distance(x, y):
    """Signed distance to the body's outline, negative inside (union and intersection of simple
    shapes by min and max: exact enough for antialiasing and a soft glow)."""
    tab = math.hypot(x - TAB_CENTRE[0], y - TAB_CENTRE[1]) - (TAB_RADIUS - 5)
    # Left and bottom edges with a rounded bottom-left corner.
    cx, cy = BODY_LEFT + BODY_CORNER, BODY_BOTTOM - BODY_CORNER
    if x < cx and y > cy:
        box = math.hypot(x - cx, y - cy) - BODY_CORNER
    else:
        box = max(BODY_LEFT - x, y - BODY_BOTTOM)
    px = TOOL_CENTRE[0] - 40
    bulge = math.hypot(x - px, y - TOOL_CENTRE[1]) - BODY_BULGE
    foot = max(FOOT_TOP - y, x - FOOT_RIGHT)
    right = min(x - px, bulge, foot)
    return max(tab, box, right)


def write_rgba(path, width, height, pixel):
    write_png(path, width, height, [[pixel(x + 0.5, y + 0.5) for x in range(width)] for y in range(height)])


def nixel_window():
    # The body: dark grey, lighter towards the top, with a thin light rim; the glow: a soft
    # blue-white haze around the body's outline, fading within about 25 points.
    def body(x, y):
        d = body_distance(x, y)
        a = min(1.0, max(0.0, 0.5 - d))
        if a <= 0:
            return (0, 0, 0, 0)
        shade = 74 - 30 * (y / NIXEL_H)
        if d > -2.5:
            shade += 60 * (1 - (d + 2.5) / 2.5) if d < 0 else 60
        g = int(round(min(255, shade)))
        return (g, g, int(round(min(255, shade + 6))), int(round(a * 255)))

    def glow(x, y):
        d = body_distance(x, y)
        a = 0.55 * math.exp(-(max(0.0, d + 4) / 14.0) ** 2)
        return (150, 190, 255, int(round(a * 255)))

    write_rgba(os.path.join(OUT, "FY2_gfx_nixel_window_body.png"), NIXEL_W, NIXEL_H, body)
    write_rgba(os.path.join(OUT, "FY2_gfx_nixel_window_glow.png"), NIXEL_W, NIXEL_H, glow)


def nixel_buttons():
    # Tool buttons: a round face 70 x 70 (grey, or blue when selected) with a light rim and a
    # glossy top. Layer tabs: a disc in a 114 x 100 picture whose upper part, where the name
    # stands, shows above the body (grey, or blue when selected). Round, because the tab's
    # highlight and name turn with the tab arc while its picture stays upright: turned or not,
    # a disc covers the same place.
    def face(top, bottom, rim):
        def pixel(x, y):
            d = math.hypot(x - 35, y - 35) - 32
            a = min(1.0, max(0.0, 0.5 - d))
            if a <= 0:
                return (0, 0, 0, 0)
            t = y / 70
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            if d > -2.5:
                c = [rim[i] for i in range(3)]
            gloss = max(0.0, 1 - math.hypot((x - 35) / 24, (y - 20) / 12))
            c = [min(255, v + 70 * gloss) for v in c]
            return tuple(int(round(v)) for v in c) + (int(round(a * 255)),)
        return pixel

    def tab(top, bottom, rim):
        def pixel(x, y):
            d = math.hypot(x - 57, y - 50) - 48
            a = min(1.0, max(0.0, 0.5 - d))
            if a <= 0:
                return (0, 0, 0, 0)
            t = y / 100
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            if d > -2.0:
                c = list(rim)
            return tuple(int(round(v)) for v in c) + (int(round(a * 235)),)
        return pixel

    write_rgba(os.path.join(OUT, "FY2_gfx_nixel_tool_normal.png"), 70, 70,
               face((110, 112, 120), (52, 54, 60), (190, 192, 200)))
    write_rgba(os.path.join(OUT, "FY2_gfx_nixel_tool_selected.png"), 70, 70,
               face((110, 160, 245), (40, 80, 170), (220, 235, 255)))
    write_rgba(os.path.join(OUT, "FY2_gfx_nixel_tab_normal.png"), 114, 100,
               tab((118, 120, 128), (60, 62, 68), (170, 172, 180)))
    write_rgba(os.path.join(OUT, "FY2_gfx_nixel_tab_selected.png"), 114, 100,
               tab((105, 155, 240), (45, 85, 175), (205, 225, 255)))


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 ** 2


def sector(cx, cy, radius, a0, a1):
    def inside(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return a0 <= a < a1
    return inside


def spiral(cx, cy, turns, radius, half_width):
    pieces, last = [], (cx, cy)
    steps = int(turns * 24)
    for i in range(1, steps + 1):
        t = i / steps
        a = t * turns * 2 * math.pi
        p = (cx + radius * t * math.cos(a), cy + radius * t * math.sin(a))
        pieces.append(segment(last[0], last[1], p[0], p[1], half_width))
        last = p
    return any_of(*pieces)


def nixel_tool_icons():
    # One icon per tool of the image-editing layers, 65 x 65, light glyphs over the button's
    # face (which shows around them), named like the tool.
    W = (245, 245, 250, 255)
    S = (30, 30, 35, 200)
    c = 32.5
    rays = [segment(c + 12 * math.cos(a), c + 12 * math.sin(a), c + 19 * math.cos(a), c + 19 * math.sin(a), 1.6)
            for a in [i * math.pi / 4 for i in range(8)]]
    brush = lambda colour: [(segment(18, 47, 44, 21, 4.5), (150, 100, 60, 255)),
                            (circle(47, 18, 6), colour), (segment(12, 53, 20, 45, 3), colour)]
    icons = {
        "toolColorControl": [(segment(16, 20 + 12 * i, 49, 20 + 12 * i, 1.5), W) for i in range(3)]
        + [(circle(x, 20 + 12 * i, 4), (250, 200, 60, 255)) for i, x in enumerate((24, 40, 30))],
        "toolSharpenLuminance": [(polygon([(32.5, 14), (50, 48), (15, 48)]), W),
                                 (polygon([(32.5, 24), (43, 44), (22, 44)]), (90, 90, 100, 255))],
        "toolExposure": [(circle(c, c, 9), (255, 215, 80, 255))] + [(r, (255, 215, 80, 255)) for r in rays],
        "toolHue": [(sector(c, c, 19, i * 60, (i + 1) * 60), col) for i, col in enumerate(
            [(240, 70, 60, 255), (245, 200, 50, 255), (90, 200, 80, 255), (60, 200, 220, 255),
             (70, 100, 235, 255), (210, 80, 210, 255)])],
        "toolColorInvert": [(circle(c, c, 19), W), (lambda x, y: x > c and circle(c, c, 17)(x, y), (20, 20, 25, 255))],
        "toolMonochrome": [(circle(c, c, 19), W)] + [(sector(c, c, 17, i * 90, i * 90 + 90), (60 + 50 * i,) * 3 + (255,))
                                                    for i in range(4)],
        "toolCrop": [(any_of(segment(22, 12, 22, 43, 2.5), segment(22, 43, 53, 43, 2.5)), W),
                     (any_of(segment(12, 22, 43, 22, 2.5), segment(43, 22, 43, 53, 2.5)), (250, 200, 60, 255))],
        "toolGaussianBlur": [(circle(c, c, 19), (220, 225, 240, 70)), (circle(c, c, 14), (220, 225, 240, 110)),
                             (circle(c, c, 9), (240, 242, 250, 200))],
        "toolMotionBlur": [(circle(42, c, 9), W)] + [(segment(10, c - 6 + 6 * i, 34, c - 6 + 6 * i, 1.4), (220, 225, 240, 150))
                                                    for i in range(3)],
        "toolZoomBlur": [(segment(c + 6 * math.cos(a), c + 6 * math.sin(a), c + 20 * math.cos(a), c + 20 * math.sin(a), 1.5),
                          (220, 225, 240, 200)) for a in [i * math.pi / 6 for i in range(12)]],
        "toolBulge": [(ring(c, c, r, r + 1.6), W) for r in (6, 12, 18)],
        "toolBump": [(circle(c, c, 18), (200, 210, 230, 120)), (circle(c - 4, c - 4, 8), W)],
        "toolDent": [(circle(c, c, 18), W), (circle(c + 3, c + 3, 10), (60, 62, 70, 255))],
        "toolSqueeze": [(polygon([(16, 14), (49, 14), (35, 32.5), (49, 51), (16, 51), (30, 32.5)]), W)],
        "toolPinch": [(polygon([(c + 18 * math.cos(a) - 6 * math.sin(a), c + 18 * math.sin(a) + 6 * math.cos(a)),
                                (c + 18 * math.cos(a) + 6 * math.sin(a), c + 18 * math.sin(a) - 6 * math.cos(a)),
                                (c + 7 * math.cos(a), c + 7 * math.sin(a))]), W)
                      for a in [i * math.pi / 2 + math.pi / 4 for i in range(4)]],
        "toolTwirl": [(spiral(c, c, 1.5, 19, 1.8), W)],
        "toolVortex": [(spiral(c, c, 2.5, 20, 1.5), (190, 210, 255, 255))],
        "toolSmudge": [(curve([(12, 40), (30, 16), (52, 36)], 5), (230, 180, 150, 255)),
                       (curve([(12, 48), (30, 28), (52, 46)], 2), (230, 180, 150, 140))],
        "toolChroma": [(rounded_rect(13, 13, 52, 52, 5), (70, 200, 90, 255)), (circle(c, c, 10), (40, 40, 45, 255))],
        "toolNixelMask": [(segment(14, 51, 38, 27, 2.5), W)]
        + [(segment(44 + 8 * math.cos(a), 21 + 8 * math.sin(a), 44 - 8 * math.cos(a), 21 - 8 * math.sin(a), 1.5),
            (255, 220, 90, 255)) for a in (0, math.pi / 4, math.pi / 2, 3 * math.pi / 4)],
        "toolShape": [(ring(25, 27, 9, 11), W), (lambda x, y: 30 <= x <= 50 and 31 <= y <= 51 and not (33 <= x <= 47 and 34 <= y <= 48),
                                                 (250, 200, 60, 255))],
        "toolPaint": [(curve([(12, 44), (32, 18), (52, 40)], 5), (25, 25, 30, 255)), (circle(52, 40, 5), (25, 25, 30, 255))],
        "toolEraser": [(polygon([(14, 40), (34, 18), (50, 32), (30, 54)]), (245, 170, 180, 255)),
                       (polygon([(14, 40), (22, 31), (38, 45), (30, 54)]), W)],
        "toolRoundBrush": brush((240, 80, 70, 255)),
        "toolPaintBrush": brush((70, 140, 240, 255)),
        "toolTubeBrush": [(rounded_rect(12, 24, 44, 41, 6), W), (rounded_rect(44, 28, 52, 37, 2), (170, 170, 180, 255)),
                          (circle(54, 32.5, 3), (90, 200, 80, 255))],
    }
    size = 65
    for name, layers in icons.items():
        # A soft dark edge under every glyph keeps it readable on both button faces.
        shadowed = [((lambda inside: lambda x, y: inside(x - 1, y - 1))(shape), S) for shape, _ in layers] + layers
        write_png(os.path.join(OUT, name + ".png"), size, size, render(size, size, shadowed))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    cursors()
    badges()
    style_chooser_handle()
    editor_handles()
    crosshair()
    shape_chooser_handle()
    nixel_edit_button()
    shape_tools()
    part_editing_images()
    bend_and_tail_handles()
    palette_resize_grips()
    ripple_shine()
    sparkle()
    style_tabs()
    no_tool_effect_cursor()
    nixel_window()
    nixel_buttons()
    nixel_tool_icons()
