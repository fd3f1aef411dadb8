// Visual TrueType hinting commands: their tables, node naming and behaviour at a size.
#include "tessaron/hinting/TtCommand.h"

#include "tessaron/hinting/TtInterpreter.h"

#include <cstdio>
#include <cstdlib>

namespace ts {

// Holds the behaviour of the visual hinting commands: a command stores point indices and settings
// in params, and its call moves points of the interpreter's scaled outline, in 64ths of a pixel.
// Links measure a distance in the unhinted outline, fit it to a stem width and apply it to the
// hinted one, so the result depends on the order in which commands run. The touched flags record
// the axes along which a point was placed. Static tables translate between codes, suffixes and
// names, and the first command constructed fills them.
std::map<int, std::string> ttCommand::code2suffix;
std::map<int, std::string> ttCommand::code2name;
// The three maps have to stay above tablesFiller: static objects in one file are constructed in
// order of definition, and its constructor writes into them.
std::map<std::string, int> ttCommand::name2code;

namespace {

// Constructing one command fills the tables before anything else reads them.
const ttCommandAlignTop tablesFiller;

int32_t& coord(ttPoint& p, bool h) { return h ? p.x : p.y; }
int32_t coord(const ttPoint& p, bool h) { return h ? p.x : p.y; }
void touch(ttPoint& p, bool h) { (h ? p.touchedH : p.touchedV) = true; }

// Nearest multiple of 64, but not less than one pixel: 95 gives 64, 96 gives 128 and 10 gives 64.
int wholePixels(int a)
{
    const int whole = (a + 32) & ~63;
    return whole < 64 ? 64 : whole;
}

// The link distance for a stem slot, before the sign of the measured distance is applied.
int fitDistance(const ttInterpreter& in, bool h, int stem, int a)
{
    if (stem == -2)
        return wholePixels(a);
    const int w = in.stemPx(h, stem);
    // Without a usable slot the distance stays as it is, unrounded.
    if (stem < 0 || w < 0)
        return a;
    const int w64 = w * 64;
    // The slot's width wins when it is less than 69/64 of a pixel away. With a slot of 2 pixels
    // (128), a distance of 190 becomes 128, while 200 is off by 72 and rounds on its own to 192.
    return std::abs(w64 - a) < 69 ? w64 : wholePixels(a);
}

int withSign(int value, int d) { return d < 0 ? -value : value; }

} // namespace

ttCommand::ttCommand()
{
    if (code2name.empty())
        initTables();
    init(0, 0);
}

ttCommand::~ttCommand() = default;

// Resizing keeps parameters that are already set and fills new ones with zero.
void ttCommand::init(CommandCode c, int count)
{
    code = c;
    params.resize(static_cast<size_t>(count), 0);
    names.resize(static_cast<size_t>(count));
}

void ttCommand::nodeShift(int delta)
{
    // Point indices come first in params; the stem, alignment or size values after them must not
    // shift.
    const int n = std::min<int>(nodesCount(), static_cast<int>(params.size()));
    for (int i = 0; i < n; ++i)
        params[static_cast<size_t>(i)] += delta;
}

void ttCommand::render2XML(std::ostream&, ttInterpreter&) {}

void ttCommand::initTables()
{
    static const struct {
        int code;
        const char* suffix;
        const char* name;
    } kinds[] = {{1, "at", "alignt"},        {2, "ab", "alignb"},   {3, "sh", "singleh"},
                 {4, "sv", "singlev"},       {5, "dh", "doubleh"},  {6, "dv", "doublev"},
                 {15, "th", "smarth"},       {16, "tv", "smartv"},  {7, "ah", "alignh"},
                 {8, "av", "alignv"},        {13, "ih", "interpolateh"}, {14, "iv", "interpolatev"},
                 {20, "mh", "mdeltah"},      {21, "mv", "mdeltav"}, {22, "fh", "fdeltah"},
                 {23, "fv", "fdeltav"}};
    for (const auto& k : kinds) {
        code2suffix[k.code] = k.suffix;
        code2name[k.code] = k.name;
    }
    // The inverse is built from the finished table. fdelta is a second spelling for code 22, found
    // by name but not returned for a code.
    for (const auto& e : code2name)
        name2code[e.second] = e.first;
    name2code["fdelta"] = 22;
}

// Fills in the empty names of the command's points and keeps those already set. Without a layer
// the names are just resized.
void ttCommand::prepareNodeNames(Layer* layer, std::map<std::string, int>* nameMap,
                                 std::map<int, std::string>* indexMap)
{
    const std::string suffix = code2suffix[code];
    names.resize(static_cast<size_t>(nodesCount()));
    if (!layer)
        return;
    const int n = layer->countNodes();
    // For the suffix sh the names run .sh01, .sh02 and so on; two digits are the minimum.
    const std::string format = "." + suffix + "%.2d";
    for (size_t i = 0; i < names.size() && i < params.size(); ++i) {
        if (!names[i].empty())
            continue;
        const int p = params[i];
        // The two indices just past the last node are the sidebearing points, which have no node
        // to name.
        if (p == n) {
            names[i] = "lsb";
        } else if (p == n + 1) {
            names[i] = "rsb";
        } else {
            Layer::NodeIterator it;
            if (layer->findNode(it, p)) {
                // createNodeName may keep the name the node has, so the result is read back from
                // the node.
                createNodeName(layer, it, format.c_str(), p, nameMap, indexMap);
                names[i] = it->name.str();
            }
        }
    }
}

// Gives the node the first free numbered name, unless it has one of its own; names beginning with
// ._. are replaced. With a nameMap just the map is searched, so it must already contain the names
// in use, and the chosen name is entered at once so that the next call skips it.
void createNodeName(Layer* layer, Layer::NodeIterator node, const char* format, int index,
                    std::map<std::string, int>* nameMap, std::map<int, std::string>* indexMap)
{
    const std::string own = node->name.str();
    if (!own.empty() && own.compare(0, 3, "._.") != 0)
        return;
    std::string candidate;
    for (int k = 1;; ++k) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, k);
        candidate = buffer;
        if (nameMap) {
            if (nameMap->count(candidate) == 0) {
                (*nameMap)[candidate] = index;
                break;
            }
        } else if (!layer || layer->nameToIndex(candidate) < 0) {
            break;
        }
    }
    node->name = candidate;
    if (indexMap)
        (*indexMap)[index] = candidate;
}

// Passes the signed distance between the two points to the interpreter's stem test. Sidebearing
// indices lie past the outline points and end the check early.
void ttCommandBasic::testPointStemH(ttInterpreter& in)
{
    if (params.size() < 3)
        return;
    const size_t a = static_cast<size_t>(params[0]), b = static_cast<size_t>(params[1]);
    if (params[0] < 0 || params[1] < 0 || a >= in.points.size() || b >= in.points.size())
        return;
    in.testStemH(params[2], in.points[b].x - in.points[a].x);
}

void ttCommandBasic::testPointStemV(ttInterpreter& in)
{
    if (params.size() < 3)
        return;
    const size_t a = static_cast<size_t>(params[0]), b = static_cast<size_t>(params[1]);
    if (params[0] < 0 || params[1] < 0 || a >= in.points.size() || b >= in.points.size())
        return;
    in.testStemV(params[2], in.points[b].y - in.points[a].y);
}

// Inverse of nameAlign for the five names; -1 means no rounding and corresponds to the empty name.
int ttCommandBasic::codeAlign(const std::string& name)
{
    if (name == "round")
        return 0;
    if (name == "left")
        return 1;
    if (name == "right")
        return 2;
    if (name == "center")
        return 3;
    if (name == "double")
        return 4;
    return -1;
}

std::string ttCommandBasic::nameAlign(int align)
{
    switch (align) {
    case 1: return "left";
    case 2: return "right";
    case 3: return "center";
    case 4: return "double";
    default: return align < 0 ? "" : "round";
    }
}

// Slot -2 makes fitDistance round to whole pixels, -1 makes it keep the raw distance.
int ttCommandBasic::codeRound(const std::string& name) { return name == "true" ? -2 : -1; }

std::string ttCommandBasic::nameRound(int stem) { return stem == -2 ? "true" : ""; }

std::string ttCommandBasic::nameStem(int index, const std::vector<Stem>& stems)
{
    if (index < 0 || static_cast<size_t>(index) >= stems.size())
        return "";
    return stems[static_cast<size_t>(index)].name;
}

// A negative align leaves the point both unmoved and unmarked, whereas the call of the align
// commands marks it even then.
void ttCommandBasic::alignPointH(ttInterpreter&, ttPoint& point, int align)
{
    if (align < 0)
        return;
    _roundMode(point.x, align);
    point.touchedH = true;
}

void ttCommandBasic::alignPointV(ttInterpreter&, ttPoint& point, int align)
{
    if (align < 0)
        return;
    _roundMode(point.y, align);
    point.touchedV = true;
}

// The fit works on the absolute distance and the sign is put back afterwards, so equal distances
// in opposite directions get equal widths.
int ttCommandBasic::alignToStemH(ttInterpreter& in, int distance) const
{
    return withSign(fitDistance(in, true, param(2), std::abs(distance)), distance);
}

int ttCommandBasic::alignToStemV(ttInterpreter& in, int distance) const
{
    return withSign(fitDistance(in, false, param(2), std::abs(distance)), distance);
}

ttCommandAlignTop::ttCommandAlignTop(int point, int zone) { params = {point, zone}; }
ttCommandAlignBottom::ttCommandAlignBottom(int point, int zone) { params = {point, zone}; }
ttCommandSingleLinkH::ttCommandSingleLinkH(int p1, int p2, int stem, int align) { params = {p1, p2, stem, align}; }
ttCommandSingleLinkV::ttCommandSingleLinkV(int p1, int p2, int stem, int align) { params = {p1, p2, stem, align}; }
ttCommandDoubleLinkH::ttCommandDoubleLinkH(int p1, int p2, int stem) { params = {p1, p2, stem}; }
ttCommandDoubleLinkV::ttCommandDoubleLinkV(int p1, int p2, int stem) { params = {p1, p2, stem}; }
ttCommandAlignH::ttCommandAlignH(int point, int align) { params = {point, align}; }
ttCommandAlignV::ttCommandAlignV(int point, int align) { params = {point, align}; }
ttCommandInterpolateH::ttCommandInterpolateH(int p, int p1, int p2, int align) { params = {p, p1, p2, align}; }
ttCommandInterpolateV::ttCommandInterpolateV(int p, int p1, int p2, int align) { params = {p, p1, p2, align}; }
ttCommandMiddleDeltaH::ttCommandMiddleDeltaH(int p, int d, int a, int b) { params = {p, d, a, b}; }
ttCommandMiddleDeltaV::ttCommandMiddleDeltaV(int p, int d, int a, int b) { params = {p, d, a, b}; }

namespace {

void alignToZone(ttInterpreter& in, const ttCommand& c, bool top)
{
    ttPoint* p = in.scaledPoint(c.param(0));
    const ZoneInt* z = in.zonePx(top, c.param(1));
    if (!p || !z)
        return;
    // From 1 up the point is rounded where it stands; below that, points aligned to this zone land
    // on one common position.
    if (z->height >= 1)
        _round(p->y);
    else
        p->y = z->position; // overshoot suppression below one pixel
    p->touchedV = true;
}

} // namespace

void ttCommandAlignTop::call(ttInterpreter& in) { alignToZone(in, *this, true); }
void ttCommandAlignBottom::call(ttInterpreter& in) { alignToZone(in, *this, false); }

// Places p2 from p1's hinted position, so p1 has to be placed first. With p1 at 128, an unhinted
// distance of 75 and slot -2, the distance becomes 64 and p2 lands on 192.
template <class D, int C, int S, bool H>
void ttCommandSingleLinkKind<D, C, S, H>::call(ttInterpreter& in)
{
    ttPoint* p1 = in.scaledPoint(this->param(0));
    ttPoint* p2 = in.scaledPoint(this->param(1));
    const ttPoint* u1 = in.unhintedPoint(this->param(0));
    const ttPoint* u2 = in.unhintedPoint(this->param(1));
    if (!p1 || !p2 || !u1 || !u2)
        return;
    const int d = coord(*u2, H) - coord(*u1, H);
    coord(*p2, H) = coord(*p1, H) + (H ? this->alignToStemH(in, d) : this->alignToStemV(in, d));
    // The smart link kinds have just three parameters, so S guards the read of the fourth.
    if (S > 3 && this->param(3) >= 0)
        _roundMode(coord(*p2, H), this->param(3));
    touch(*p2, H);
}

// The changed slot is written into the command itself and so stays for later calls.
template <class D, int C, int S, bool H>
void ttCommandSingleLinkKind<D, C, S, H>::testParams(ttInterpreter& in)
{
    if (H)
        this->testPointStemH(in);
    else
        this->testPointStemV(in);
    const ttPoint* u1 = in.unhintedPoint(this->param(0));
    const ttPoint* u2 = in.unhintedPoint(this->param(1));
    // A zero-length link must not be forced to one pixel.
    if (u1 && u2 && std::abs(coord(*u2, H) - coord(*u1, H)) <= 2 && this->param(2) == -2)
        this->params[2] = -1;
}

// Same placement as a single link, but p1 is marked as touched too and no rounding follows.
template <class D, int C, bool H>
void ttCommandSmartLinkKind<D, C, H>::call(ttInterpreter& in)
{
    ttPoint* p1 = in.scaledPoint(this->param(0));
    ttPoint* p2 = in.scaledPoint(this->param(1));
    const ttPoint* u1 = in.unhintedPoint(this->param(0));
    const ttPoint* u2 = in.unhintedPoint(this->param(1));
    if (!p1 || !p2 || !u1 || !u2)
        return;
    const int d = coord(*u2, H) - coord(*u1, H);
    coord(*p2, H) = coord(*p1, H) + (H ? this->alignToStemH(in, d) : this->alignToStemV(in, d));
    touch(*p1, H);
    touch(*p2, H);
}

// Moves both points as a pair. If rounding takes 70 to 64 and 150 to 128, the first moved by 6 and
// the second by 22, so the first is the anchor; a distance of 80 without a slot is one pixel, and
// the second lands on 128.
template <class D, int C, bool H>
void ttCommandDoubleLinkKind<D, C, H>::call(ttInterpreter& in)
{
    ttPoint* p1 = in.scaledPoint(this->param(0));
    ttPoint* p2 = in.scaledPoint(this->param(1));
    const ttPoint* u1 = in.unhintedPoint(this->param(0));
    const ttPoint* u2 = in.unhintedPoint(this->param(1));
    if (!p1 || !p2 || !u1 || !u2)
        return;
    const int a1 = coord(*p1, H), a2 = coord(*p2, H);
    int r1 = a1, r2 = a2;
    _round(r1);
    _round(r2);
    const int m1 = std::abs(r1 - a1), m2 = std::abs(r2 - a2);

    const int d = coord(*u2, H) - coord(*u1, H);
    const int a = std::abs(d);
    const int stem = this->param(2);
    int distance;
    // Here -1 also rounds to whole pixels with a minimum of one, whereas fitDistance would keep
    // the raw value and leave the second point off the grid.
    if (stem == -1 || stem == -2 || in.stemPx(H, stem) < 0) {
        int px = stem == -2 ? wholePixels(a) / 64 : (a + 32) / 64;
        distance = std::max(px, 1) * 64;
    } else {
        distance = fitDistance(in, H, stem, a);
    }
    distance = withSign(distance, d);

    // The point that moved less under rounding anchors the pair; ties go to the smaller coordinate.
    if (m1 < m2 || (m1 == m2 && a1 < a2)) {
        coord(*p1, H) = r1;
        coord(*p2, H) = r1 + distance;
    } else {
        coord(*p2, H) = r2;
        coord(*p1, H) = r2 - distance;
    }
    touch(*p1, H);
    touch(*p2, H);
}

template <class D, int C, bool H>
void ttCommandDoubleLinkKind<D, C, H>::testParams(ttInterpreter& in)
{
    if (H)
        this->testPointStemH(in);
    else
        this->testPointStemV(in);
}

template <class D, int C, bool H>
void ttCommandAlignKind<D, C, H>::call(ttInterpreter& in)
{
    ttPoint* p = in.scaledPoint(this->param(0));
    if (!p)
        return;
    if (this->param(1) >= 0)
        _roundMode(coord(*p, H), this->param(1));
    touch(*p, H);
}

// Places p from two references, given at both their hinted and unhinted positions, so the commands
// placing the references have to run first. A negative align leaves the result unrounded.
template <class D, int C, bool H>
void ttCommandInterpolateKind<D, C, H>::call(ttInterpreter& in)
{
    ttPoint* p = in.scaledPoint(this->param(0));
    const ttPoint* r1 = in.scaledPoint(this->param(1));
    const ttPoint* r2 = in.scaledPoint(this->param(2));
    const ttPoint* o1 = in.unhintedPoint(this->param(1));
    const ttPoint* o2 = in.unhintedPoint(this->param(2));
    if (!p || !r1 || !r2 || !o1 || !o2)
        return;
    // A copy, because p is both an input and the point being written.
    const ttPoint own = *p;
    const Point q1(o1->x, o1->y), q2(o2->x, o2->y);
    if (H)
        p->strongInterpolateH(own, *r1, *r2, q1, q2);
    else
        p->strongInterpolateV(own, *r1, *r2, q1, q2);
    if (this->param(3) >= 0)
        _roundMode(coord(*p, H), this->param(3));
    touch(*p, H);
}

template <class D, int C, bool H, bool F>
void ttCommandDeltaKind<D, C, H, F>::call(ttInterpreter& in)
{
    ttPoint* p = in.scaledPoint(this->param(0));
    // Both size limits are inclusive, so a range whose start lies above its end has no effect.
    if (!p || in.ppm < this->param(2) || in.ppm > this->param(3))
        return;
    // An eighth of a pixel is 8 of the 64ths: a delta of 3 moves the point by 24.
    coord(*p, H) += this->param(1) * 8;
    // Final deltas shift the point but leave its touched flag as it was.
    if (!F)
        touch(*p, H);
}

// The template bodies are defined here, so a new command kind needs its own instantiation in this
// list for other sources to link against it.
template class ttCommandSingleLinkKind<ttCommandSingleLinkH, 3, 4, true>;
template class ttCommandSingleLinkKind<ttCommandSingleLinkV, 4, 4, false>;
template class ttCommandSingleLinkKind<ttCommandSmartLinkH, 15, 3, true>;
template class ttCommandSingleLinkKind<ttCommandSmartLinkV, 16, 3, false>;
template class ttCommandSmartLinkKind<ttCommandSmartLinkH, 15, true>;
template class ttCommandSmartLinkKind<ttCommandSmartLinkV, 16, false>;
template class ttCommandDoubleLinkKind<ttCommandDoubleLinkH, 5, true>;
template class ttCommandDoubleLinkKind<ttCommandDoubleLinkV, 6, false>;
template class ttCommandAlignKind<ttCommandAlignH, 7, true>;
template class ttCommandAlignKind<ttCommandAlignV, 8, false>;
template class ttCommandInterpolateKind<ttCommandInterpolateH, 13, true>;
template class ttCommandInterpolateKind<ttCommandInterpolateV, 14, false>;
template class ttCommandDeltaKind<ttCommandMiddleDeltaH, 20, true, false>;
template class ttCommandDeltaKind<ttCommandMiddleDeltaV, 21, false, false>;
template class ttCommandDeltaKind<ttCommandFinalDeltaH, 22, true, true>;
template class ttCommandDeltaKind<ttCommandFinalDeltaV, 23, false, true>;

} // namespace ts
