#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz harnesses (tests/fuzz/corpus/<harness>/) and the
reproducers of the faults the harnesses were written for. Python standard library only;
rerunning rewrites the same files and leaves the others alone: inputs that fuzzing found are
copied into the corpus as they are (scripts/fuzz.sh keeps them under build-fuzz/crashes/)."""
import os
import plistlib
import datetime
import io
import struct
import tarfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus")


def put(harness, name, data):
    folder = os.path.join(ROOT, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def png(width, height, per_metre=None, alpha=False):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    colour = 6 if alpha else 2
    channels = 4 if alpha else 3
    rows = b"".join(b"\0" + bytes([(x * 40) % 256 for x in range(width * channels)]) for _ in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
    if per_metre is not None:
        out += chunk(b"pHYs", struct.pack(">IIB", per_metre, per_metre, 1))
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def tiff(num, den):
    """A one-pixel grey TIFF stating num/den dots per inch."""
    entries = [(256, 4, 1), (257, 4, 1), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, None),
               (277, 3, 1), (278, 4, 1), (279, 4, 1), (282, 5, None), (283, 5, None), (296, 3, 2)]
    rationals = 8 + 2 + len(entries) * 12 + 4
    values = {273: rationals + 16, 282: rationals, 283: rationals + 8}
    out = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        out += struct.pack("<HHII", tag, kind, 1, values.get(tag, value))
    return out + struct.pack("<I", 0) + struct.pack("<IIII", num, den, num, den) + b"\x80"


def doubling_arrays(levels):
    """A binary property list of arrays each holding two references to the next (one-byte
    offsets and references)."""
    objects = []
    for i in range(levels - 1):
        objects.append(bytes([0xA2, i + 1, i + 1]))
    objects.append(bytes([0xA0]))
    data = b"bplist00"
    offsets = []
    for o in objects:
        offsets.append(len(data))
        data += o
    table = len(data)
    data += bytes(offsets)
    return data + bytes(6) + bytes([1, 1]) + struct.pack(">QQQ", len(objects), 0, table)


def binary_date(seconds):
    """A binary property list: an array holding one date stored as seconds since 2001."""
    data = b"bplist00" + bytes([0xA1, 1]) + b"\x33" + struct.pack(">d", seconds)
    table = len(data)
    return data + bytes([8, 10]) + bytes(6) + bytes([1, 1]) + struct.pack(">QQQ", 2, 0, table)


def tar(entries, header=True):
    """A legacy archive: the optional header, then a ustar archive of (name, kind, data, link)."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for name, kind, data, link in entries:
            info = tarfile.TarInfo(name)
            info.type = kind
            info.linkname = link
            info.mtime = 0
            info.size = len(data) if kind == tarfile.REGTYPE else 0
            archive.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
    return (b"wTbK0001" if header else b"") + out.getvalue()


LEGACY_COMIC = (
    '<comic><stylesheet><setting name="Cell.FrameWidth">3</setting><styles name="Bubble">'
    '<style name="Loud"><setting name="Bubble.FrameColor"><color r="1" g="0" b="0" a="1"/></setting>'
    '</style></styles></stylesheet><attributes><setting name="pageSize">{400, 500}</setting>'
    '<setting name="leftMargin">10</setting><setting name="portraitMode">1</setting></attributes>'
    '<pages><element oid="pg"><elements>'
    '<element type="panel" oid="1" x="10" y="10" w="200" h="150" angle="5"><attributes>'
    '<setting name="irregular">1</setting></attributes><points count="5"><point x="0" y="0"/>'
    '<point x="100" y="0"/><point x="100" y="100"/><point x="0" y="100"/><point x="50" y="-10"/></points>'
    '<elements><element type="image" oid="2" x="20" y="20" w="60" h="40"><attributes>'
    '<setting name="imageName">red.png</setting></attributes></element></elements></element>'
    '<element type="subballoon" oid="5" x="220" y="20" w="120" h="60"><attributes>'
    '<setting name="master">4</setting><setting name="type">exclamation</setting></attributes>'
    '<text><tspan style="font: 12 Helvetica normal normal Helvetica; color: 0 0 0 1">Hi</tspan></text></element>'
    '<element type="balloon" oid="4" x="220" y="20" w="120" h="80"><style name="Loud"/><attributes>'
    '<setting name="type">thought</setting></attributes></element>'
    '<element type="balloontail" oid="6" x="230" y="120" w="5" h="5"><attributes>'
    '<setting name="master">4</setting></attributes></element>'
    '<element type="lettering" oid="7"><attributes><setting name="text">POW</setting></attributes>'
    '<points><point x="0" y="0"/><point x="50" y="0"/><point x="50" y="20"/><point x="0" y="20"/>'
    '<point x="25" y="-5"/><point x="25" y="25"/></points></element>'
    '<element type="caption" oid="8" x="0" y="0" w="80" h="30"><attributes><setting name="hmargin">4'
    '</setting></attributes><text><tspan style="">Later</tspan></text></element>'
    '</elements></element></pages></comic>')


def main():
    # Path data and SVG.
    put("path-data", "simple", "M 0.000000 0.000000 L 10.000000 10.000000 C 1 2 3 4 5 6 Z ")
    put("path-data", "relative", "m1,1 l2,2 c1 1 2 2 3 3 z M5 5 L 6 6 x")
    put("path-data", "non-finite", "M nan inf L 1e39 2 L -infinity 0 C 1e999 0 0 0 0 0")
    put("path-data", "large", "M 1e7 -1e7 L 1e8 0 L 9999999.5 .5e-3")
    svg = ('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg">\n'
           '  <path d="M0 0 L10 0 S 5 5 10 10 H 3 V 2 c 1 1 2 2 3 3 z"/>\n'
           '  <polyline points="0,0 4,0 4,4"/>\n  <polygon points="1 1 2 2 3 1"/>\n</svg>\n')
    put("svg-path", "shapes.svg", svg)
    put("svg-path", "huge-coordinates.svg",
        '<svg><path d="M1e39 0 L 0 1e8 L nan 0"/><polyline points="1e39,1 2"/></svg>')
    put("svg-brush", "colours.svg",
        '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg">\n'
        '  <g fill="#FF0000" opacity="0.5" fill-opacity="0.8"><polygon points="0 0 1 0 1 1"/></g>\n'
        '  <path d="M0 0 L2 0 L2 2" fill="rgb(0,255,0)" stroke="#0000FF"/>\n'
        '  <g color="#00FF00"><g><polyline points="0 0 3 3"/></g></g>\n</svg>\n')
    put("svg-brush", "opacity-beyond-float.svg",
        '<svg><path d="M0 0 L1 1" opacity="1e39"/><g fill-opacity="-1e39"><path d="M0 0 L2 2"/></g></svg>')

    # Property lists, both formats.
    sample = {"name": "Gr\u00fc\u00dfe <tag> & more", "count": -42, "big": 1 << 40, "ratio": 2.5,
              "yes": True, "bytes": b"\0\1\xfe\xff",
              "when": datetime.datetime(2009, 3, 14, 15, 9, 26),
              "list": [1, "two", 3.25, {"flag": False, "empty": []}]}
    put("property-list", "sample.xml", plistlib.dumps(sample, fmt=plistlib.FMT_XML))
    put("property-list", "sample.bin", plistlib.dumps(sample, fmt=plistlib.FMT_BINARY))
    dates = [datetime.datetime(1850, 6, 1, 12), datetime.datetime(2100, 1, 1),
             datetime.datetime(1, 1, 1), datetime.datetime(9999, 12, 31, 23, 59, 59),
             datetime.datetime(1999, 12, 31, 23, 59, 59, 250000)]
    put("property-list", "dates.bin", plistlib.dumps(dates, fmt=plistlib.FMT_BINARY))
    put("property-list", "dates.xml", plistlib.dumps(dates, fmt=plistlib.FMT_XML))
    put("property-list", "date-fraction-before-2001.xml",
        '<?xml version="1.0"?><plist version="1.0"><array><date>1999-12-31T23:59:59.250Z</date>'
        '<date>10000-01-01T00:00:00Z</date></array></plist>')
    put("property-list", "date-beyond-range.bin", binary_date(1e300))
    put("property-list", "date-far-past.bin", binary_date(-1e10))
    put("property-list", "expansion-23-levels.bin", doubling_arrays(23))

    # Strings tables.
    put("strings-table", "entries.strings",
        '/* comment */\n"a" = "b";\n"k\\u00e9y" = "tab\\tquote\\"";\nbare_word = other.word;\n'
        '"lone";\n// line comment\n"octal" = "\\101\\U00e9";\n')
    put("strings-table", "broken.strings", '"a" = "b"\n"c" = ;\n"unterminated')
    put("strings-table", "utf16.strings", '\ufeff"a" = "\u00e4";\n'.encode("utf-16-le"))

    # Colour, geometry and filter texts.
    put("colour-text", "plain", "0.100000 0.200000 0.300000 0.400000")
    put("colour-text", "beyond-float", "1e39 0.5 0 -1e39")
    put("colour-text", "short", "1 0.5")
    put("geometry-text", "rect", "{{1, 2}, {3, 4}}")
    put("geometry-text", "beyond-float", "{{1e39, 2}, {3, -1e39}}")
    put("geometry-text", "largest", "{{3.4028235e38, -3.4e38}, {1e-45, 1e999}}")
    put("filter-text", "vector", "[1 2.5 -3e10]")
    put("filter-text", "vector-beyond-float", "[1e39 0]")
    put("filter-text", "colour", "0.5 0.25 1 0.75")
    put("filter-text", "colour-beyond-float", "1e39 0 0 1")
    put("filter-text", "infinity", "[inf]")

    # Picture headers and files.
    for harness in ("picture-header", "picture-file"):
        put(harness, "alpha.png", png(4, 3, per_metre=2835, alpha=True))
        put(harness, "one-dot-per-metre.png", png(2, 2, per_metre=1))
        put(harness, "absurd-resolution.tif", tiff(1, 1755000000))
        put(harness, "fine-resolution.tif", tiff(300, 1))
    # The older document format: its comic XML and its archive.
    put("legacy-comic-xml", "every-item.fyc", LEGACY_COMIC)
    put("legacy-comic-xml", "orphans.fyc",
        '<comic><pages><element><elements><element type="balloontail"><attributes>'
        '<setting name="master">9</setting></attributes></element><element type="subballoon">'
        '<attributes><setting name="master">1</setting></attributes></element>'
        '<element type="panel" oid="1"/></elements></element></pages></comic>')
    put("legacy-archive", "layout.frambly",
        tar([("ComicData.fyc", tarfile.REGTYPE, LEGACY_COMIC.encode(), ""),
             ("Images", tarfile.DIRTYPE, b"", ""),
             ("Images/red.png", tarfile.REGTYPE, png(4, 3), ""),
             ("Thumbnails/Page_1.tif", tarfile.REGTYPE, tiff(72, 1), "")]))
    put("legacy-archive", "plain.tar",
        tar([("ComicData~.fyc", tarfile.REGTYPE, b"<comic/>", "")], header=False))
    put("legacy-archive", "hostile.frambly",
        tar([("../escaped", tarfile.REGTYPE, b"x", ""),
             ("/tmp/frambly-fuzz-absolute", tarfile.REGTYPE, b"x", ""),
             ("Images/link", tarfile.SYMTYPE, b"", "/etc"),
             ("Images/link/x", tarfile.REGTYPE, b"x", ""),
             ("Images/hard", tarfile.LNKTYPE, b"", "../../x"),
             ("Images/dev", tarfile.CHRTYPE, b"", ""),
             ("Images/fifo", tarfile.FIFOTYPE, b"", "")]))
    put("picture-header", "jfif-dpcm.jpg", bytes.fromhex("FFD8FFE000104A46494600010102006400640000FFD9"))
    # Photo libraries' album lists (both kinds in one file) and templates' "info.plist".
    master = {"1": {"ImagePath": "/photos/a.jpg"}, "2": {"ImagePath": "/photos/b.mov", "MediaType": "Video"},
              "3": {"Caption": "no path"}}
    albums = {"Master Image List": master,
              "List of Albums": [{"AlbumName": "Trip", "AlbumId": 2, "KeyList": ["1", "2", "9"]},
                                 {"AlbumName": "Nested", "AlbumId": 3, "Parent": 2, "KeyList": ["1"]},
                                 {"AlbumId": 4, "KeyList": ["1"]},
                                 {"AlbumName": "Special", "Album Type": "99", "KeyList": []},
                                 {"AlbumName": "Top", "AlbumId": 1},
                                 "not an album"],
              "List of Rolls": [{"RollName": "Monday", "KeyList": ["1", 3]}, {"KeyList": ["1"]}]}
    put("photo-album-lists", "albums.xml", plistlib.dumps(albums, fmt=plistlib.FMT_XML))
    put("photo-album-lists", "albums.bin", plistlib.dumps(albums, fmt=plistlib.FMT_BINARY))
    put("photo-album-lists", "parent-cycle.xml", plistlib.dumps({"List of Albums": [
        {"AlbumName": "A", "AlbumId": 2, "Parent": 3}, {"AlbumName": "B", "AlbumId": 3, "Parent": 2},
        {"AlbumName": "C", "AlbumId": 4, "Parent": 2}, {"AlbumName": "Self", "AlbumId": "5", "Parent": "5"},
        {"AlbumName": "D", "Parent": 5}]}, fmt=plistlib.FMT_XML))
    put("photo-album-lists", "wrong-kinds.xml", plistlib.dumps({"Master Image List": [1],
        "List of Albums": {"AlbumName": "x"}, "List of Rolls": "none"}, fmt=plistlib.FMT_XML))
    put("photo-album-lists", "has-panels.xml", plistlib.dumps({"hasPanels": True}, fmt=plistlib.FMT_XML))
    put("photo-album-lists", "not-a-dictionary.xml", plistlib.dumps([{"hasPanels": "YES"}], fmt=plistlib.FMT_XML))


if __name__ == "__main__":
    main()
