#!/usr/bin/env python3
"""Writes the generic CMYK colour profile that documents store beside CMYK colours which carry no
profile of their own: Resources/ColorProfiles/GenericCMYK.icc, an ICC version 2 output profile
(device class "prtr", data colour space CMYK, connection space Lab) with a description, a
copyright, the D50 white point and 8-bit lookup tables both ways. The tables hold the plain
conversion the program draws CMYK with (red = (1 - c)(1 - k), ...), taken through sRGB into Lab,
on a grid of 2 points an axis. Only Python's standard library is used; running the script again
writes the same bytes.

Run from anywhere: python3 scripts/generate-color-profiles.py
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "Resources", "ColorProfiles", "GenericCMYK.icc")

D50 = (0.9642, 1.0, 0.8249)


def s15f16(value):
    return struct.pack(">i", int(round(value * 65536)))


def xyz_number(xyz):
    return b"".join(s15f16(v) for v in xyz)


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(c):
    c = min(max(c, 0.0), 1.0)
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


# sRGB primaries adapted to D50 (Bradford), as in the sRGB profile.
RGB_TO_XYZ = ((0.4360, 0.3851, 0.1431), (0.2225, 0.7169, 0.0606), (0.0139, 0.0971, 0.7141))
XYZ_TO_RGB = ((3.1339, -1.6169, -0.4906), (-0.9788, 1.9161, 0.0335), (0.0719, -0.2290, 1.4052))


def rgb_to_lab(rgb):
    lin = [srgb_to_linear(c) for c in rgb]
    xyz = [sum(RGB_TO_XYZ[i][j] * lin[j] for j in range(3)) for i in range(3)]

    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116

    fx, fy, fz = (f(xyz[i] / D50[i]) for i in range(3))
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def lab_to_rgb(lab):
    L, a, b = lab
    fy = (L + 16) / 116
    fx = fy + a / 500
    fz = fy - b / 200

    def finv(t):
        return t ** 3 if t ** 3 > 216 / 24389 else (116 * t - 16) * 27 / 24389

    xyz = [finv(fx) * D50[0], finv(fy) * D50[1], finv(fz) * D50[2]]
    lin = [sum(XYZ_TO_RGB[i][j] * xyz[j] for j in range(3)) for i in range(3)]
    return [linear_to_srgb(c) for c in lin]


def lab_bytes(lab):
    L, a, b = lab
    clamp = lambda v: max(0, min(255, int(round(v))))
    return bytes((clamp(L * 255 / 100), clamp(a + 128), clamp(b + 128)))


def cmyk_to_rgb(c, m, y, k):
    return ((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k))


def rgb_to_cmyk(rgb):
    r, g, b = (min(max(v, 0.0), 1.0) for v in rgb)
    k = 1 - max(r, g, b)
    if k >= 1:
        return (0.0, 0.0, 0.0, 1.0)
    return ((1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k)


def identity_table(channels):
    return bytes(range(256)) * channels


def lut8(in_channels, out_channels, clut):
    matrix = b"".join(s15f16(1.0 if i % 4 == 0 else 0.0) for i in range(9))
    return (b"mft1" + b"\0" * 4 + bytes((in_channels, out_channels, 2, 0)) + matrix
            + identity_table(in_channels) + clut + identity_table(out_channels))


def a2b0():
    clut = b""
    for c in (0, 1):
        for m in (0, 1):
            for y in (0, 1):
                for k in (0, 1):
                    clut += lab_bytes(rgb_to_lab(cmyk_to_rgb(c, m, y, k)))
    return lut8(4, 3, clut)


def b2a0():
    clut = b""
    for L in (0, 100):
        for a in (-128, 127):
            for b in (-128, 127):
                cmyk = rgb_to_cmyk(lab_to_rgb((L, a, b)))
                clut += bytes(int(round(v * 255)) for v in cmyk)
    return lut8(3, 4, clut)


def text_description(text):
    ascii_text = text.encode("ascii") + b"\0"
    return (b"desc" + b"\0" * 4 + struct.pack(">I", len(ascii_text)) + ascii_text
            + struct.pack(">II", 0, 0) + struct.pack(">HB", 0, 0) + b"\0" * 67)


def text_type(text):
    return b"text" + b"\0" * 4 + text.encode("ascii") + b"\0"


def profile():
    tags = [
        (b"desc", text_description("Frambly Nixel Generic CMYK")),
        (b"cprt", text_type("No copyright, use freely")),
        (b"wtpt", b"XYZ " + b"\0" * 4 + xyz_number(D50)),
        (b"A2B0", a2b0()),
        (b"B2A0", b2a0()),
    ]
    offset = 128 + 4 + 12 * len(tags)
    table = struct.pack(">I", len(tags))
    data = b""
    for signature, body in tags:
        while (offset + len(data)) % 4:
            data += b"\0"
        table += signature + struct.pack(">II", offset + len(data), len(body))
        data += body
    body = table + data
    while len(body) % 4:
        body += b"\0"
    size = 128 + len(body)
    header = (struct.pack(">I", size) + b"\0" * 4 + struct.pack(">I", 0x02100000) + b"prtr" + b"CMYK" + b"Lab "
              + struct.pack(">6H", 2026, 1, 1, 0, 0, 0) + b"acsp" + b"\0" * 4 + struct.pack(">I", 0)
              + b"\0" * 4 + b"\0" * 4 + b"\0" * 8 + struct.pack(">I", 0) + xyz_number(D50) + b"\0" * 4)
    header += b"\0" * (128 - len(header))
    assert len(header) == 128
    return header + body


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(profile())


if __name__ == "__main__":
    main()
