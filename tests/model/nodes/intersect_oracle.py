# Crossings of segment pairs. Input: JSON list of [segment, segment], each a list of points.
# Output per pair: {"ft": fontTools' crossings [x, y, t1, t2] (its parameters on a curve are rounded to
# six decimals), "dense": crossings of two polylines of
# 1000 pieces each [x, y]}. fontTools solves curve pairs by subdivision to about 1e-3 and can miss or
# repeat crossings there; the polylines give every crossing of two curves to about 1e-4.
import json
import sys

import numpy as np
from fontTools.misc.bezierTools import segmentSegmentIntersections

N = 1000


def polyline(seg):
    p = np.array(seg, dtype=float)
    t = np.linspace(0, 1, N + 1)[:, None]
    u = 1 - t
    if len(p) == 2:
        return p[0] * u + p[1] * t
    if len(p) == 3:
        return p[0] * u * u + 2 * p[1] * u * t + p[2] * t * t
    return p[0] * u ** 3 + 3 * p[1] * u * u * t + 3 * p[2] * u * t * t + p[3] * t ** 3


def dense(a, b):
    A, B = polyline(a), polyline(b)
    p, r = A[:-1, None, :], (A[1:] - A[:-1])[:, None, :]
    q, s = B[None, :-1, :], (B[1:] - B[:-1])[None, :, :]
    den = r[..., 0] * s[..., 1] - r[..., 1] * s[..., 0]
    qp = q - p
    with np.errstate(divide="ignore", invalid="ignore"):
        t = (qp[..., 0] * s[..., 1] - qp[..., 1] * s[..., 0]) / den
        u = (qp[..., 0] * r[..., 1] - qp[..., 1] * r[..., 0]) / den
    hit = (den != 0) & (t >= 0) & (t < 1) & (u >= 0) & (u < 1)
    out = []
    for i, j in zip(*np.nonzero(hit)):
        x = p[i, 0] + t[i, j] * r[i, 0]
        if not any(np.hypot(*(x - np.array(o))) < 1e-2 for o in out):
            out.append(list(x))
    # Segments that meet end to end touch there.
    for e in (a[0], a[-1]):
        for f in (b[0], b[-1]):
            if np.hypot(e[0] - f[0], e[1] - f[1]) < 1e-9 and not any(np.hypot(e[0] - o[0], e[1] - o[1]) < 1e-2
                                                                      for o in out):
                out.append([float(e[0]), float(e[1])])
    return out


out = []
for a, b in json.load(sys.stdin):
    found = segmentSegmentIntersections([tuple(p) for p in a], [tuple(p) for p in b])
    # Lines are met as infinite lines there: only crossings inside both segments count.
    ft = [[i.pt[0], i.pt[1], i.t1, i.t2] for i in found
          if -1e-9 <= i.t1 <= 1 + 1e-9 and -1e-9 <= i.t2 <= 1 + 1e-9]
    out.append({"ft": ft, "dense": dense(a, b)})
json.dump(out, sys.stdout)
