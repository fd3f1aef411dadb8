#!/usr/bin/python3
"""Oracle for the multi-axis interpolator: reads a JSON list of master sets and query locations on
stdin and prints, per query, the instance python3-mutatormath makes and the one fontTools'
VariationModel interpolates (null where a query is anisotropic or outside the masters' range on
some axis, where VariationModel does not extrapolate).

Input:  [{"masters": [{"loc": {"1": 0.5}, "value": [x, y]}, ...], "queries": [{"1": 0.2, "2": [0.1, 0.3]}]}]
Output: [[{"mutator": [x, y], "model": [x, y] or null}, ...], ...]
"""
import json
import sys

from fontTools.varLib.models import VariationModel
from mutatorMath.objects.location import Location
from mutatorMath.objects.mutator import buildMutator


class Pt:
    def __init__(self, x, y):
        self.x, self.y = x, y

    def __add__(self, o):
        return Pt(self.x + o.x, self.y + o.y)

    def __sub__(self, o):
        return Pt(self.x - o.x, self.y - o.y)

    def __mul__(self, f):
        if isinstance(f, tuple):
            return Pt(self.x * f[0], self.y * f[1])
        return Pt(self.x * f, self.y * f)

    __rmul__ = __mul__


def loc(d):
    return Location(**{"a" + k: (tuple(v) if isinstance(v, list) else v) for k, v in d.items()})


def main():
    out = []
    for case in json.load(sys.stdin):
        axes = sorted({k for m in case["masters"] for k in m["loc"]})
        items = [(loc({a: m["loc"].get(a, 0.0) for a in axes}), Pt(*m["value"])) for m in case["masters"]]
        _, mut = buildMutator(items)
        model = VariationModel([{a: m["loc"].get(a, 0.0) for a in axes} for m in case["masters"]], axisOrder=axes)
        results = []
        for q in case["queries"]:
            full = {a: q.get(a, 0.0) for a in axes}
            p = mut.makeInstance(loc(full))
            r = {"mutator": [p.x, p.y], "model": None}
            lo = {a: min(m["loc"].get(a, 0.0) for m in case["masters"]) for a in axes}
            hi = {a: max(m["loc"].get(a, 0.0) for m in case["masters"]) for a in axes}
            if all(not isinstance(v, list) and lo[a] <= v <= hi[a] for a, v in full.items()):
                xs = model.interpolateFromMasters(full, [m["value"][0] for m in case["masters"]])
                ys = model.interpolateFromMasters(full, [m["value"][1] for m in case["masters"]])
                r["model"] = [xs, ys]
            results.append(r)
        out.append(results)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
