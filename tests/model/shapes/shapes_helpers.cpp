/*
 * Gives the shape tests their storage setup, a way to run Python scripts, a font loader and a text
 * form for painter paths. The outline script held here runs as a child process: it takes a font
 * file and a dump of glyph contours as its two arguments, draws the dumped glyphs again with
 * fontTools and reports those that differ. The helpers keep no state between calls except the
 * once-only storage registration.
 */
#include "model/shapes/shapes_helpers.h"

#include "model/object/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <QProcess>

#include <fstream>
#include <mutex>

namespace shapestest {

// canon makes contours comparable by trying each start point in both directions and keeping the
// smallest tuple, so a square begun at another corner or drawn backwards gives the same result.
// Values are rounded to two decimals first; contours that still differ are compared point by point
// with a tolerance of 0.02. The first output line names at most 20 bad glyphs, while the count on
// the last line covers them all.
const char* const kDecomposedOutlinesOracle = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.pointPen import SegmentToPointPen, AbstractPointPen
font = TTFont(sys.argv[1])
gs = font.getGlyphSet()
class Collect(AbstractPointPen):
    def __init__(self): self.contours = []
    def beginPath(self, **kw): self.contours.append([])
    def addPoint(self, pt, segmentType=None, smooth=False, name=None, **kw): self.contours[-1].append((pt[0], pt[1], segmentType is not None))
    def endPath(self): pass
def canon(c):
    best = None
    for seq in (c, c[::-1]):
        for k in range(len(seq)):
            r = tuple(seq[k:] + seq[:k])
            if best is None or r < best: best = r
    return best
# A base glyph whose horizontal metrics put its left side-bearing off its outline's left edge is
# opened shifted onto the side-bearing (as FreeType draws it), where fontTools draws the raw
# coordinates: glyphs built from such bases are counted, not compared.
def shifted(name, depth=0):
    g = font['glyf'][name]
    if g.isComposite():
        return depth < 8 and any(shifted(c.glyphName, depth + 1) for c in g.components)
    return g.numberOfContours > 0 and font['hmtx'][name][1] != g.xMin
def rounded(c): return [(round(x, 2), round(y, 2), on) for x, y, on in c]
ours, name = {}, None
for line in open(sys.argv[2]):
    parts = line.split()
    if not parts: continue
    if parts[0] == 'G': name = parts[1]; ours[name] = []
    elif parts[0] == 'C': ours[name].append([])
    else: ours[name][-1].append((float(parts[0]), float(parts[1]), parts[2] == '1'))
bad, checked, skipped = [], 0, 0
for name, contours in ours.items():
    rec = DecomposingRecordingPen(gs)
    gs[name].draw(rec)
    col = Collect()
    rec.replay(SegmentToPointPen(col))
    # Contours of one point and of off-curve points only do not survive the contour model: such
    # glyphs are counted, not compared.
    if any(len(c) == 1 or not any(p[2] for p in c) for c in col.contours) or shifted(name):
        skipped += 1; continue
    theirs = sorted(canon(rounded(c)) for c in col.contours)
    mine = sorted(canon(rounded(c)) for c in contours)
    checked += 1
    if theirs != mine:
        # Within a hundredth: rounding may split a value the other side kept.
        ok = len(theirs) == len(mine) and all(len(a) == len(b) and all(abs(p[0]-q[0]) < 0.02 and abs(p[1]-q[1]) < 0.02 and p[2] == q[2] for p, q in zip(a, b)) for a, b in zip(theirs, mine))
        if not ok: bad.append(name)
print(' '.join(bad[:20]))
print('checked', checked, 'skipped', skipped, 'bad', len(bad))
)";

void initStorage()
{
    // Fixtures call this before each test, so the flag keeps the registration to one run per
    // process.
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

int runPython(const QStringList& args, QByteArray* out, const QByteArray& input)
{
    QProcess p;
    p.setProgram(QStringLiteral(ORVANTA_PYTHON));
    p.setArguments(args);
    p.start();
    p.write(input);
    // Closing the channel gives the script its end of input; a script that reads stdin to the end
    // would otherwise wait until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    // A crashed child gives -1, which keeps it apart from the exit code of a script that ended by
    // itself.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<ts::Package> openFont(const char* path)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    // On failure the unique_ptr frees the package, so the caller gets null and has nothing to
    // clean up.
    if (!parser.go({}))
        return nullptr;
    return package;
}

void appendSegments(QTextStream& ts, const QPainterPath& p)
{
    // Holds the current point, because segments are written with their start: a move to (0,0) and
    // a line to (10,0) give " | L 0 0 10 0". A move writes nothing by itself.
    QPointF last;
    ts << " |";
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            last = e;
        } else if (e.type == QPainterPath::LineToElement) {
            ts << " L " << last.x() << ' ' << last.y() << ' ' << e.x << ' ' << e.y;
            last = e;
        } else if (e.type == QPainterPath::CurveToElement) {
            // QPainterPath stores a cubic as three elements in a row: the first control point, the
            // second and the end. The two read ahead here are then skipped by advancing i.
            const QPainterPath::Element c2 = p.elementAt(i + 1), end = p.elementAt(i + 2);
            ts << " C " << last.x() << ' ' << last.y() << ' ' << e.x << ' ' << e.y << ' ' << c2.x << ' ' << c2.y
               << ' ' << end.x << ' ' << end.y;
            last = end;
            i += 2;
        }
    }
}

} // namespace shapestest
