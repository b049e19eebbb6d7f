#!/usr/bin/env python3
"""Writes the small seed corpora under fuzz/corpus/<target>/.

The seeds are made here from the file layouts rather than copied from
elsewhere, so each shows what it covers. Run from anywhere; it replaces the
seed files it names and leaves others (minimised findings) alone.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# Description texts.
table128 = " ".join(str(10 + i) for i in range(128))
table256 = " ".join(str(i - 100) for i in range(256))
texts = {
    "demo": 'Demo\n1\nCourier\n50\n0\n0\n30\n0\n"\\e(s3T"\n""\n0\n',
    "proportional": '"Two fonts\r\nand colours"\n2\n'
    'Courier 50 0 0 30 0 "\\e(s3T" "fixed"\n'
    'Times 42 1 -1 -1 3 "\\e\\007\\\\""x" "" {' + table128 + '}\n'
    '2\nRed 1 "\\e&v1S" "red ink"\nUnder 2 "\\e&d0D" ""\n',
    "wide_table": '"v4"\n1\nHelv 60 4 0 0 0 "\\e(s1S" "" {' + table256 + '}\n0\n',
    "sixteen_fonts": '"many"\n16\n' + "".join(
        "F%d 50 0 0 %d 0 \"\\e(%dX\" \"\"\n" % (i, 10 + i, i) for i in range(16)) + "0\n",
    "end_of_text": '"ends"\n1\nC 50 0 0 30 0 "a" "b"\n\x1a',
    "warnings": '"w"\n1\nC 50 0 0 30 0 "\\q\\12x\\" "\\e\\e"\n1\nE 3 "\\255\\000" ""\n',
    "negative": '"n"\n-1\n',
    # Width tables that end the input: within a negative number, and after a
    # number of another form with more numbers behind it.
    "table_cut_short": '"v4"\n1\nHelv 60 4 0 0 0 "\\e(s1S" "" {-100 -99 -98 -97 -96 -',
    "table_ends_after_hex": '"v4"\n1\nHelv 60 4 0 0 0 "\\e(s1S" "" {-100 -99 0F 1 -3ccc 2 3',
    "quoted_names": '"My ""big"" LaserJet"\n1\n"Courier New" 50 0 0 30 0 "\\e(s3T" ""\n'
    '2\n"" 1 "" ""\n"a;b\t""c""" 2 "" ""\nafter the last entry\n',
}
for name, text in texts.items():
    put("prt_to_prf_fuzz", name, text)


# PRF files.
def counted(b):
    return bytes([len(b)]) + b


def prf(version, commentary, fonts, colors=None, mark=0x1A):
    out = commentary + b"\0" + bytes([mark, version])
    if version >= 3:
        out += b"\0"
    tables = sum(1 for f in fonts if f[3] <= 0)
    out += bytes([len(fonts), tables])
    number = 0
    for name, height, style, pitch, select, comment in fonts:
        stored = pitch
        if pitch <= 0:
            stored = -number
            number += 1
        out += name + b"\0" + bytes([height, style]) + struct.pack("<hhB", 0, stored, 0)
        out += counted(select) + counted(comment)
        if pitch <= 0:
            n = 256 if version >= 3 else 128
            out += b"".join(struct.pack("<h", 20 + i) for i in range(n))
    if colors is not None:
        out += bytes([len(colors)])
        for name, num, attr, comment in colors:
            out += name + b"\0" + bytes([num]) + counted(attr) + counted(comment)
    return out


courier = (b"Courier", 50, 0, 30, b"\x1b(s3T", b"")
times = (b"Times", 42, 1, 0, b"\x1b\x00\n(s1S", b"prop")
prfs = {
    "demo_v2": prf(2, b"Demo", [courier], []),
    "v1_two_fixed": prf(1, b"old", [courier, (b"Bold", 60, 4, 18, b"B", b"")]),
    "v2_colours": prf(2, b"Demo fonts", [courier, times],
                      [(b"Red", 1, b"\x1b&v1S", b"red ink"), (b"Under", 2, b"\x1b&d0D", b"")]),
    "v3_wide": prf(3, b"three", [times], []),
    "v4_eleven": prf(4, b"eleven\r\nfonts",
                     [(b"F%d" % i, 50, i % 3, 0 if i % 4 == 0 else 10 + i, b"\x1b(%dX" % i, b"")
                      for i in range(11)],
                     [(b"C%d" % j, j, b"\x9b%dm" % j, b"") for j in range(12)]),
    "v2_no_colour_section": prf(2, b"short", [courier]),
    "v5": prf(5, b"new", []),
    "v2_quoted_names": prf(2, b'My "big"\r\nLaserJet',
                           [(b"Courier New", 50, 0, 30, b"\x1b(s3T", b"")],
                           [(b"", 1, b"", b""), (b'a;b\t"c"', 2, b"", b"")]),
}
for name, data in prfs.items():
    put("prf_to_prt_fuzz", name, data)
    # The listing's first byte is the printer type's low byte: HP, the
    # first LaserJet, Canon, and a custom type that mixes the families.
    for t, tname in ((0x15, "hp"), (0x10, "laserjet"), (0x32, "canon"), (0x40, "custom")):
        if name in ("demo_v2", "v2_colours", "v4_eleven") or tname == "hp":
            put("listing_fuzz", name + "_" + tname, bytes([t]) + data)

# Profiles.
profiles = {
    "readme": "1: laserjetii lpt1, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: c:\\fonts\\, 7: quiltype.prf, 8: quilwide.prf",
    "file_port": "m laserjet file, a 1, b 2, c 3, d ;",
    "canon_serial": "printer: CANON2 com2, cols: 132, rows: 66, tab: 4, bs: 8 32 8 7, dir: x, p: y, w: z",
    "custom_type": "m 0 17 lpt3, a -1, b 65535, c 300, d 8;",
    "no_port": "model laserjet+,a 1,b 2,c 3,d 127 ,e f,g h,i j",
    "quoted": '"label one" "laserjetii+4m" parallel, "a" 1, b 2, c 3, d 8 32 8 , "x" "y" "z"',
    "too_long": "m laserjet, a 1, b 2, c 3, d 1 2 3 4 5;",
}
for name, text in profiles.items():
    put("profile_fuzz", name, text)


# PRD images: filled with non-zero bytes, words and texts placed in them.
def prd(size):
    return bytearray((0x61 + i % 23) for i in range(size))


def word(b, pos, value):
    b[pos:pos + 2] = struct.pack("<H", value & 0xFFFF)


def worked(swap=0):
    b = prd(0x600)
    word(b, 0xDA, swap)
    word(b, 0xC0, 3)
    word(b, 0xD0, 0x400)
    word(b, 0x10A, 0x150)
    word(b, 0x552, 2)
    b[0x578:0x57C] = b"ABC\0"
    return b


put("prd_swap_fuzz", "worked", bytes(worked()))
put("prd_swap_fuzz", "worked_swappable", bytes(worked(0x580)))
fcdb = worked()
word(fcdb, 0xD0, 0x408)
put("prd_swap_fuzz", "fcdb_408", bytes(fcdb))
one = worked()
word(one, 0xC0, 1)
word(one, 0x102, 0x100)
word(one, 0x502, 0)
one[0x504] = 0
put("prd_swap_fuzz", "one_block_empty_text", bytes(one))
put("prd_swap_fuzz", "header_only", bytes(worked()[:0xDC]))
