#!/usr/bin/python3
"""Reference encoder of the compact integer and decimal encodings of the binary block form,
written from the published rules, used as an oracle by the model tests. A decimal rounded at
its last allowed decimal takes the form of the number it reads back as, so that a value read and
written again keeps its bytes.

Input file: records of 1 kind byte ('i' int32, 'd' float64 with a precision byte) followed by
the value, little-endian.  Output file: the concatenated encodings."""
import struct, sys, math

def enc_int(v):
    m = abs(v)
    if m <= 120:
        return bytes([v + 120])
    r = m - 120
    if r <= 0x6FF:
        return bytes([(0xF1 if v < 0 else 0xF8) + (r >> 8), r & 0xFF])
    return b'\xff' + struct.pack('>i', v)

def decimal_form(x, p, t):
    """(fits, d, g): the scaled integer and the number of decimals of a magnitude."""
    limit = 2147483647.0
    if not (math.isfinite(x) and x + 0.5 < limit):
        return False, 0, 0
    d = int(x + 0.5)
    g = 0
    if abs(x - d) > t and p > 0:
        g = 1
        while g <= p:
            x *= 10.0
            if not (x + 0.5 < limit):
                return False, 0, 0
            d = int(x + 0.5)
            if abs(x - d) <= t:
                break
            g += 1
        if g > p:
            g = p
    return True, d, g

def encode_once(a, p, t):
    """(bytes, value read back, lossy) of one decimal."""
    s = 0x80 if a < 0 else 0
    fits, d, g = decimal_form(abs(a), p, t)
    if fits and d == 0:
        s = 0
    if fits and ((g == 0 and d <= 63) or (g <= 3 and d <= 1023) or (g <= 7 and d <= 32767)):
        if g == 0 and d <= 63:
            b = bytes([s | d])
        elif g <= 3 and d <= 1023:
            b = bytes([s | 0x40 | (g << 2) | (d >> 8), d & 0xFF])
        else:
            b = bytes([s | 0x60 | g, d >> 8, d & 0xFF])
        scale = 1.0
        for _ in range(g):
            scale *= 10.0
        return b, (-1.0 if s else 1.0) * float(d) / scale, g > 0 and g == p
    try:
        f = struct.pack('<f', a)
    except OverflowError:
        f = struct.pack('<f', math.copysign(math.inf, a))
    return bytes([s | 0x70]) + f, struct.unpack('<f', f)[0], True

def enc_float(a, p):
    t = 1.0
    if p > 0:
        pw = 1.0
        for _ in range(p):
            pw *= 10.0
        t = 1.0 / pw
    # a value is written as the number it reads back as
    b, back, lossy = encode_once(a, p, t)
    rounds = 0
    while lossy and rounds < 8:
        b2, back2, lossy2 = encode_once(back, p, t)
        if b2 == b:
            break
        b, back, lossy = b2, back2, lossy2
        rounds += 1
    return b

def main(inp, outp):
    data = open(inp, 'rb').read()
    out = bytearray()
    i = 0
    while i < len(data):
        k = data[i:i + 1]
        if k == b'i':
            (v,) = struct.unpack_from('<i', data, i + 1)
            out += enc_int(v)
            i += 5
        else:
            p = data[i + 1]
            (v,) = struct.unpack_from('<d', data, i + 2)
            out += enc_float(v, p)
            i += 10
    open(outp, 'wb').write(out)

if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
