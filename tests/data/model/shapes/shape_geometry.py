# Compares the geometry the application derived for every glyph with fontTools: the control box
# with ControlBoundsPen, the tight box with BoundsPen and the signed area with AreaPen, all
# within 1e-9 of the em. Each dump line: glyph index, then control box, tight box (x0 y0 x1 y1,
# or "-" for none) and area, tab-separated. Prints "checked N" and one line per mismatch.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fontTools.pens.areaPen import AreaPen  # noqa: E402
from fontTools.pens.boundsPen import BoundsPen, ControlBoundsPen  # noqa: E402
from fontTools.pens.recordingPen import RecordingPen  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

from outline_segments import draw_source  # noqa: E402


def box(text):
    return None if text == "-" else tuple(float(v) for v in text.split())


def differs(a, b, tol):
    if a is None or b is None:
        return (a is None) != (b is None)
    return any(abs(x - y) > tol for x, y in zip(a, b))


def inked(font, name):
    """The source outline without single-point contours: they carry hinting positions, no ink,
    and the outline reader drops them."""
    rec = RecordingPen()
    draw_source(font, name, rec)
    out, contour = RecordingPen(), []
    for op, args in rec.value:
        contour.append((op, args))
        if op in ("closePath", "endPath"):
            # A contour of off-curve points only arrives as one qCurveTo without a moveTo.
            if not (len(contour) == 2 and contour[0][0] == "moveTo"):
                out.value.extend(contour)
            contour = []
    return out


def main():
    font = TTFont(sys.argv[1])
    tol = 1e-9 * font["head"].unitsPerEm
    order = font.getGlyphOrder()
    checked = 0
    with open(sys.argv[2]) as dump:
        for line in dump:
            idx, control, tight, area = line.rstrip("\n").split("\t")
            name = order[int(idx)]
            cpen, bpen, apen = ControlBoundsPen(None), BoundsPen(None), AreaPen()
            source = inked(font, name)
            for pen in (cpen, bpen, apen):
                source.replay(pen)
            if differs(box(control), cpen.bounds, tol):
                print("control", name, control, cpen.bounds)
            if differs(box(tight), bpen.bounds, tol):
                print("tight", name, tight, bpen.bounds)
            if abs(float(area) - apen.value) > tol:
                print("area", name, area, apen.value)
            checked += 1
    print("checked", checked)


if __name__ == "__main__":
    main()
