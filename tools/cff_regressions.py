#!/usr/bin/python3
"""Writes the small broken CFF tables of tests/data/cff/regressions/: each holds three glyphs
(.notdef, a broken one, a good square) so that a test can check that reading goes on after the
broken glyph. Usage: cff_regressions.py OUTDIR"""
import os
import sys
from fontTools.misc.psCharStrings import T2CharString, encodeFloat


def index(items):
    if not items:
        return b"\0\0"
    out = len(items).to_bytes(2, "big") + b"\x04"
    pos = 1
    offsets = [pos]
    for it in items:
        pos += len(it)
        offsets.append(pos)
    return out + b"".join(o.to_bytes(4, "big") for o in offsets) + b"".join(items)


def dint(v):
    return b"\x1d" + v.to_bytes(4, "big", signed=True)


def cs(program):
    c = T2CharString(program=program)
    c.compile()
    return c.bytecode


SQUARE = [100, 0, "rmoveto", 500, 0, "rlineto", 0, 500, "rlineto", -500, 0, "rlineto", "endchar"]


def real(v):
    return encodeFloat(v)


def cff(broken, subrs=(), top_extra=b"", private_extra=b"", raw_broken=None, encoding=None):
    glyphs = [cs(["endchar"]), raw_broken if raw_broken is not None else cs(broken), cs(SQUARE)]
    local = [cs(p) if isinstance(p, list) else p for p in subrs]
    name = index([b"Broken"])
    strings = index([])
    gsubrs = index([])
    charstrings = index(glyphs)
    private_base = private_extra + dint(0) + b"\x14"  # defaultWidthX 0
    # Top DICT with fixed-size operands, so that its length does not depend on the offsets.
    enc_op = b""
    def top(cs_off, priv_size, priv_off, enc_off=0):
        enc = dint(enc_off) + b"\x10" if encoding is not None else b""
        return top_extra + enc + dint(cs_off) + b"\x11" + dint(priv_size) + dint(priv_off) + b"\x12"
    top_len = len(top(0, 0, 0))
    top_index_len = len(index([b"x" * top_len]))
    header = b"\x01\x00\x04\x04"
    cs_off = len(header) + len(name) + top_index_len + len(strings) + len(gsubrs)
    priv_off = cs_off + len(charstrings)
    private = private_base + (dint(len(private_base) + 6) + b"\x13" if local else b"")
    rest = strings + gsubrs + charstrings + private + (index(local) if local else b"")
    enc_off = len(header) + len(name) + top_index_len + len(rest)
    data = header + name + index([top(cs_off, len(private), priv_off, enc_off)]) + rest
    if encoding is not None:
        data += encoding
    return data


def main():
    out = sys.argv[1]
    cases = {
        "good.cff": cff(["endchar"]),
        # 600 operands: more than the Type 2 stack holds.
        "stack-overflow.cff": cff([1] * 600 + ["endchar"]),
        # A subroutine that calls itself.
        "endless-subroutine.cff": cff([-107, "callsubr", "endchar"], subrs=[[-107, "callsubr", "return"]]),
        # A call to subroutine 50 of a font that has one.
        "missing-subroutine.cff": cff([50 - 107, "callsubr", "endchar"], subrs=[["return"]]),
        # A charstring cut off inside a 32-bit operand.
        "truncated-charstring.cff": cff(None, raw_broken=b"\xff\x00\x01"),
        # FontBBox with two operands instead of four (a DICT operand list of the wrong kind).
        "fontbbox-two-operands.cff": cff(["endchar"], top_extra=dint(1) + dint(2) + b"\x05"),
        # A real number where the Private DICT expects the integer offset of its Subrs.
        "real-subrs-offset.cff": cff(["endchar"], private_extra=b"\x1e\x1a\x5f\x13"),
        # 16.16 fixed operands near the limit of the format, the pen running far out.
        "huge-fixed-coordinates.cff": cff(
            [30000.5, -32767.5, "rmoveto"]
            + [32767.5, -32767.5, "rlineto"] * 8
            + [32767.5, 30000.25, -32767.5, 32767.5, 30000.75, -30000.5, "rrcurveto"] * 8
            + [-32767.5, 32767.5, 32767.5, -32767.5, "hvcurveto", "endchar"]),
    }
    # Not broken: a record with a slanted FontMatrix, underline values, zones and an encoding.
    cases["record.cff"] = cff(
        ["endchar"],
        top_extra=b"".join(real(v) for v in (0.001, 0, 0.0002, 0.001, 0, 0)) + b"\x0c\x07"
        + dint(-100) + b"\x0c\x03" + dint(50) + b"\x0c\x04",
        private_extra=dint(-15) + dint(15) + dint(480) + dint(10) + b"\x06" + dint(-10) + dint(15) + b"\x08",
        encoding=bytes([0, 2, 65, 66]))
    good = cases["good.cff"]
    # The CharStrings INDEX cut off in its offset array.
    cases["truncated-index.cff"] = good[: good.find(b"\x00\x03\x04") + 9]
    os.makedirs(out, exist_ok=True)
    for name, data in cases.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
