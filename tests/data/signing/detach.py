"""Splits an Authenticode PKCS#7 signature into a detached signature and the signed bytes.

Authenticode digests the indirect-data content without its SEQUENCE header, which openssl's
PKCS#7 verifier does not do for embedded content of a type other than data; handing it the
same bytes detached lets it check the signature and the message digest independently.
Usage: detach.py signature.der detached.der content.bin
"""
import sys


def tlv(buf, pos):
    tag = buf[pos]
    pos += 1
    first = buf[pos]
    pos += 1
    if first < 0x80:
        length = first
    else:
        n = first & 0x7F
        length = int.from_bytes(buf[pos:pos + n], "big")
        pos += n
    return tag, pos, length


def header(tag, length):
    if length < 0x80:
        return bytes([tag, length])
    body = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(body)]) + body


def children(buf, start, end):
    out = []
    pos = start
    while pos < end:
        tag, content, length = tlv(buf, pos)
        out.append((tag, pos, content, content + length))
        pos = content + length
    return out


def main():
    sig = open(sys.argv[1], "rb").read()
    _, c0, l0 = tlv(sig, 0)
    oid, explicit = children(sig, c0, c0 + l0)
    _, sd_pos, sd_len = tlv(sig, explicit[2])
    parts = children(sig, sd_pos, sd_pos + sd_len)
    info = parts[2]
    info_parts = children(sig, info[2], info[3])
    wrapped = info_parts[1]
    inner_tag, inner_content, inner_len = tlv(sig, wrapped[2])
    open(sys.argv[3], "wb").write(sig[inner_content:inner_content + inner_len])
    new_info = sig[info_parts[0][1]:info_parts[0][3]]
    new_info = header(0x30, len(new_info)) + new_info
    body = b"".join(sig[p[1]:p[3]] if p is not info else new_info for p in parts)
    sd = header(0x30, len(body)) + body
    explicit_new = header(0xA0, len(sd)) + sd
    oid_bytes = sig[oid[1]:oid[3]]
    whole = oid_bytes + explicit_new
    open(sys.argv[2], "wb").write(header(0x30, len(whole)) + whole)


main()
