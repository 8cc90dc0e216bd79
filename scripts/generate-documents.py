#!/usr/bin/env python3
"""Writes Resources/Acknowledgements.pdf and Resources/LicenseAgreement.pdf, the documents the
About window opens. Plain one-column text pages in Helvetica, made with the standard library.
Run from anywhere: python3 scripts/generate-documents.py
"""
import os
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "Resources")

ACKNOWLEDGEMENTS = [
    ("Acknowledgements", True),
    ("Frambly Nixel is built with these libraries. We thank their authors.", False),
    ("", False),
    ("Qt 6 (Core, Gui, Widgets, PrintSupport, Pdf, Concurrent, Multimedia, Network)", True),
    ("The Qt Company and contributors. Used under the GNU Lesser General Public License, "
     "version 3 (LGPL-3.0).", False),
    ("", False),
    ("TinyXML-2", True),
    ("Lee Thomason. zlib licence.", False),
    ("", False),
    ("libplist", True),
    ("The libimobiledevice project. GNU Lesser General Public License, version 2.1 or later.", False),
    ("", False),
    ("libarchive", True),
    ("Tim Kientzle and contributors. New BSD licence (BSD-2-Clause).", False),
    ("", False),
    ("OpenCV (core and imgproc)", True),
    ("OpenCV team and contributors. Apache License 2.0.", False),
    ("", False),
    ("GoogleTest and Google Benchmark (development only)", True),
    ("Google LLC. BSD-3-Clause and Apache License 2.0.", False),
]

LICENSE = [
    ("Frambly Nixel Licence Agreement", True),
    ("Please read this agreement before using Frambly Nixel.", False),
    ("", False),
    ("1. Licence", True),
    ("You may install and use Frambly Nixel on computers you own or control. The comics, pictures "
     "and templates you make with it belong to you.", False),
    ("", False),
    ("2. Restrictions", True),
    ("You may not sell copies of Frambly Nixel or remove its notices. The libraries it uses keep "
     "their own licences, listed in the Acknowledgements.", False),
    ("", False),
    ("3. No warranty", True),
    ("Frambly Nixel is provided as is, without warranty of any kind. In no event shall the makers "
     "be liable for any damages arising from its use.", False),
    ("", False),
    ("4. Termination", True),
    ("This licence ends if you break its terms; you must then delete your copies.", False),
]


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def make_pdf(paragraphs, title):
    lines = []
    for text, bold in paragraphs:
        if not text:
            lines.append(("", False))
            continue
        for part in textwrap.wrap(text, 88 if not bold else 70):
            lines.append((part, bold))
    content = ["BT", "72 740 Td", "14 TL"]
    for text, bold in lines:
        font = "/F2 12 Tf" if bold else "/F1 10 Tf"
        content.append("%s (%s) Tj T*" % (font, escape(text)))
    content.append("ET")
    stream = "\n".join(content).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        ("<< /Title (%s) /Producer (Frambly Nixel) >>" % escape(title)).encode("latin-1"),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 7 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main():
    for name, paragraphs, title in (("Acknowledgements", ACKNOWLEDGEMENTS, "Acknowledgements"),
                                    ("LicenseAgreement", LICENSE, "Licence Agreement")):
        with open(os.path.join(OUT, name + ".pdf"), "wb") as f:
            f.write(make_pdf(paragraphs, title))


if __name__ == "__main__":
    main()
