/*
 * Turns a layer into EPS text in one pass over a single stream: the fixed header with its date and
 * bounding box, then for each shape the paint operators followed by the outline, then the trailer.
 * For the outline a shape sends its contours to an EpsTransfer, which prints an operator line per
 * event; shapes with off-curve points pass through ToBeziers on the way. The stroked and filled
 * flags tie the two halves together: white_eps sets them while it writes the colours, and
 * contour_end reads them to pick the closing operator. So each shape needs the order reset,
 * colours, send.
 */
#include "tessaron/eps/EpsWriter.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "tessaron/core/GlyphsR.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

bool near(double a, double b) { return std::fabs(a - b) <= 1e-5; }
bool nearBlack(const Color& c) { return near(c.r, 0) && near(c.g, 0) && near(c.b, 0); }

void writeCmyk(std::ostream& out, const Color& c)
{
    // The black share is what all three inks have in common; the rest is rescaled to the remaining
    // range. For r 0.5, g 0.25, b 0: k = min(0.5, 0.75, 1) = 0.5, then cyan 0, magenta (0.75 -
    // 0.5) / 0.5 = 0.5 and yellow 1.
    double k = std::min(1 - c.r, std::min(1 - c.g, 1 - c.b));
    double cy = 0, m = 0, y = 0;
    // Pure black has k = 1, and the divisions below would be 0 / 0; its other inks stay 0.
    if (k != 1) {
        cy = (1 - c.r - k) / (1 - k);
        m = (1 - c.g - k) / (1 - k);
        y = (1 - c.b - k) / (1 - k);
    }
    out << cy << " " << m << " " << y << " " << k;
}

const char* const kHeadBeforeDate[] = {"%!PS-Adobe-3.0", "%%Creator: Orvanta Tessaron EPS Export Module"};

const char* const kHeadAfterBox[] = {
    "%%DocumentProcessColors: Cyan Magenta Yellow Black",
    "%%DocumentNeededResources: procset Adobe_packedarray 2.0 0",
    "%%+ procset Adobe_cmykcolor 1.1 0",
    "%%+ procset Adobe_cshow 1.1 0",
    "%%+ procset Adobe_customcolor 1.0 0",
    "%%+ procset Adobe_pattern_AI3 1.0 0",
    "%%+ procset Adobe_Illustrator_AI3 1.0 1",
    "%AI3_ColorUsage: Color",
    "%AI3_DocumentPreview: None",
    "%AI9_Flatten: 1",
    "%AI12_CMSettings: 00.MS",
    "%%EndComments",
    "%%BeginProlog",
    "%%IncludeResource: procset Adobe_packedarray 2.0 0",
    "Adobe_packedarray /initialize get exec",
    "%%IncludeResource: procset Adobe_cmykcolor 1.1 0",
    "%%IncludeResource: procset Adobe_cshow 1.1 0",
    "%%IncludeResource: procset Adobe_customcolor 1.0 0",
    "%%IncludeResource: procset Adobe_pattern_AI3 1.0 0",
    "%%IncludeResource: procset Adobe_Illustrator_AI3 1.0 1",
    "%%EndProlog",
    "%%BeginSetup",
    "Adobe_cmykcolor /initialize get exec",
    "Adobe_cshow /initialize get exec",
    "Adobe_customcolor /initialize get exec",
    "Adobe_pattern_AI3 /initialize get exec",
    "Adobe_Illustrator_AI3 /initialize get exec",
    "%%EndSetup",
    "0 A 0 O",
};

const char* const kTrailer[] = {
    "%%PageTrailer",
    "gsave annotatepage grestore showpage",
    "%%Trailer",
    "Adobe_Illustrator_AI3 /terminate get exec",
    "Adobe_pattern_AI3 /terminate get exec",
    "Adobe_customcolor /terminate get exec",
    "Adobe_cshow /terminate get exec",
    "Adobe_cmykcolor /terminate get exec",
    "Adobe_packedarray /terminate get exec",
    "%%EOF",
};

} // namespace

// Undoes what the previous shape left behind: its flags, and any transform it set through
// matrix().
void EpsTransfer::reset()
{
    stroked = false;
    filled = true;
    current = exportMatrix ? *exportMatrix : Matrix();
}

void EpsTransfer::matrix(const Matrix& m)
{
    // Each matrix event replaces the last one instead of adding to it, but the export matrix is
    // combined in every time.
    current = exportMatrix ? m * *exportMatrix : m;
}

bool EpsTransfer::contour_begin(bool isOpen, int count)
{
    open = isOpen;
    // A contour without nodes is refused; the open flag is kept because contour_end is not told
    // it.
    return count > 0;
}

std::string EpsTransfer::xy(const Point& p) const
{
    const Point q = p.transformed(current);
    return __vv(q.x, 4) + " " + __vv(q.y, 4);
}

void EpsTransfer::move(const Point& p, bool)
{
    *out << xy(p) << " m\n" << std::flush;
    currentPoint = startPoint = p;
}

// The letter's case carries the node type: lower case for a smooth node, upper case for a corner,
// here and in curve().
void EpsTransfer::line(const Point& p, bool smooth)
{
    *out << xy(p) << (smooth ? " l\n" : " L\n") << std::flush;
    currentPoint = p;
}

void EpsTransfer::curve(const Point& c1, const Point& c2, const Point& p, bool smooth)
{
    *out << xy(c1) << " " << xy(c2) << " " << xy(p) << (smooth ? " c\n" : " C\n") << std::flush;
    currentPoint = p;
}

void EpsTransfer::contour_end(bool)
{
    // The flags matter for closed contours only: both set gives b, stroke alone s, fill alone f,
    // neither n. Open contours end in S.
    const char* op = open ? "S" : stroked && filled ? "b" : stroked ? "s" : filled ? "f" : "n";
    *out << op << "\n" << std::flush;
}

bool white_eps(std::ostream* out, const Layer* layer, const Matrix* matrix, const std::string&)
{
    if (!out || !layer || !matrix || !out->good())
        return false;
    // The thread that writes uses the "C" numeric conventions; other threads keep theirs.
    ot::NumericLocale c;
    std::ostream& o = *out;
    // Colours and widths go straight to the stream, so this format decides their look: a width of
    // 1 is written as 1.0000.
    o.setf(std::ios::fixed, std::ios::floatfield);
    o.precision(4);

    GlyphsR::NameMap none;
    const Rect box = layer->boundingBox(GlyphsR(&none), *matrix, false, false);
    for (const char* line : kHeadBeforeDate)
        o << line << "\n";
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[64] = {};
    asctime_r(&utc, date);
    // asctime_r ends its text with a newline, which would put an empty line into the header
    // comments.
    if (char* nl = std::strchr(date, '\n'))
        *nl = 0;
    o << "%%CreationDate: " << date << "\n";
    // Rounding outwards keeps the artwork inside the whole-number box: a span from 10.3 to 20.2
    // becomes 10 to 21.
    o << "%%BoundingBox: " << round_down(box.left) << " " << round_down(box.bottom) << " " << round_up(box.right)
      << " " << round_up(box.top) << "\n";
    for (const char* line : kHeadAfterBox)
        o << line << "\n";

    EpsTransfer transfer(out, matrix);
    for (const Shape& shape : layer->shapes) {
        if (shape.hasPictures(true))
            continue;
        o << "*u\n";
        transfer.reset();
        const Color& f = shape.body.solid;
        // Opaque black goes out as gray and an invisible fill only clears the flag. Anything else
        // is written as CMYK without its alpha, so half-transparent red is the same "0 1 1 0 k",
        // with four decimals each, as solid red.
        if (nearBlack(f) && near(f.a, 1)) {
            o << "0 g\n";
        } else if (f.a == 0 || (nearBlack(f) && near(f.a, 0))) {
            transfer.filled = false;
        } else {
            writeCmyk(o, f);
            o << " k\n";
        }
        const Color& s = shape.pen.solid;
        // Same visibility test as for the fill: alpha must be exactly 0 to hide a colour, except
        // that near-black is hidden within the tolerance too.
        if (shape.pen.thickness > 0 && s.a != 0 && (!nearBlack(s) || !near(s.a, 0))) {
            transfer.stroked = true;
            o << shape.pen.thickness << " w\n";
            if (nearBlack(s) && near(s.a, 1)) {
                o << "0 G\n";
            } else {
                writeCmyk(o, s);
                o << " K\n";
            }
        }
        if (shape.containsOffPoint()) {
            ToBeziers filter(&transfer);
            shape.send(filter);
        } else {
            shape.send(transfer);
        }
        o << "*U\n";
    }
    for (const char* line : kTrailer)
        o << line << "\n";
    // Flushing first lets a failure to write buffered text show in the returned state.
    o.flush();
    return o.good();
}

} // namespace ts
