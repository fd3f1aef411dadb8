// The stored forms of a contour: its block entries, the compact node stream of binary storage,
// the node text of JSON storage, the 2015 layout and the lazy decoding of stored node bytes.
#include "model/contour/ovcontour.h"

#include "model/preferences/ovrestoreround.h"
#include "model/storage/binio.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QLoggingCategory>
#include <mutex>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

Q_LOGGING_CATEGORY(lcContourStorage, "orvanta.model.contour")

namespace {

constexpr int kTagName = -7;
constexpr int kTagIndex = -16;
constexpr int kTagNodesData = -29;
constexpr int kTagClosed = -30;
constexpr int kTagOpen = -79;
constexpr int kTagNodes = 1000;
constexpr int kTagNames = 1010;
constexpr int kTagProperties = 160;
constexpr int kTagTx = 17;
constexpr int kTagNamesDict = 85;
constexpr int k2015Transform = -68;
constexpr int k2015Closed = -20;
constexpr int k2015Nodes = -54;

constexpr int kSnapshot = 3;
constexpr int kJsonFile = 5;

// A delta this small is no move: its coordinate is left out of the record.
constexpr double kZeroDelta = 1e-12;
// Stored reals come back in single precision; a coordinate this close to a whole unit was one.
constexpr double kSnap = 0.001;

// The lock of one contour's stored nodes. The threads of a save take it for every contour they
// import and write, so contours share a few locks by address rather than all one.
std::mutex& storedNodesLock(const void* contour)
{
    constexpr size_t kStripes = 64;
    struct alignas(64) Stripe {
        std::mutex lock;
    };
    static Stripe stripes[kStripes];
    return stripes[(reinterpret_cast<uintptr_t>(contour) >> 6) % kStripes].lock;
}

bool isSnapshot(const BlockWriter& w) { return w.storage() && w.storage()->mode == kSnapshot; }
bool isJson(const BlockWriter& w) { return (w.flags & 2) != 0; }

int typeCode(ovNode::NodeType t)
{
    switch (t) {
    case ovNode::On: return 1;
    case ovNode::Off: return 2;
    case ovNode::Curve: return 3;
    default: return 0;
    }
}

unsigned short typeOfCode(int code)
{
    static const unsigned short types[4] = {ovNode::NoType, ovNode::On, ovNode::Off, ovNode::Curve};
    return types[code & 3];
}

double roundAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

double snapped(double v)
{
    const double r = roundAway(v);
    return std::fabs(v - r) <= kSnap ? r : v;
}

// The number-to-text rule of the node text: whole numbers without a point, others to four decimals.
QString numberText(double v)
{
    const double whole = std::trunc(v);
    if (std::fabs(v - whole) < 0.0001)
        return QString::number(static_cast<qint64>(whole));
    return QString::number(roundAway(v * 10000.0) / 10000.0, 'g', 6);
}

// One node record of the stream as read, before it is given to a node object.
struct NodeRecord {
    unsigned char a = 0;
    unsigned char b = 0;
    double radius = 0;
    double inkTrap = 0;
    double tension = 0;
    double x = 0;
    double y = 0;
};

// Reads count and records; false when the bytes end early or the count cannot fit in them.
bool parseStream(const QByteArray& bytes, int& count, QVector<NodeRecord>& out)
{
    BINReader in;
    in.setMemory(&bytes);
    count = in.readInt();
    if (in.failed())
        return false;
    if (count < 0)
        return true;
    // Every record takes at least its state byte.
    if (count > in.remaining())
        return false;
    out.reserve(count);
    double px = 0, py = 0;
    for (int i = 0; i < count; ++i) {
        NodeRecord rec;
        in >> rec.a;
        if (rec.a & 0x80) {
            in >> rec.b;
            if (rec.b & 1) {
                rec.radius = in.readFloat();
                if (rec.b & 8)
                    rec.inkTrap = in.readFloat();
                if (rec.b & 16)
                    rec.tension = in.readFloat();
            }
        }
        const double dx = (rec.a & 4) ? double(in.readFloat()) : 0.0;
        const double dy = (rec.a & 8) ? double(in.readFloat()) : 0.0;
        if (in.failed())
            return false;
        px = snapped(px + dx);
        py = snapped(py + dy);
        rec.x = px;
        rec.y = py;
        out.append(rec);
    }
    return true;
}

void bringToCount(QVector<ovNode>& list, int count)
{
    while (list.size() > count) {
        ContourImpl::detach(list.last());
        list.removeLast();
    }
    list.reserve(count);
    while (list.size() < count)
        list.append(ovNode(0.0, 0.0, ovNode::On));
}

void applyPendingData(const QVector<ovNode>& list, const QMap<int, QString>& names, const QVariant& properties)
{
    if (properties.type() == QVariant::Map) {
        const QVariantMap all = properties.toMap();
        for (int i = 0; i < list.size(); ++i) {
            const auto it = all.constFind(QString::number(i));
            if (it == all.cend() || it->type() != QVariant::Map)
                continue;
            const QVariantMap m = it->toMap();
            for (const char* key : {"thickness", "proportion", "ink_trap", "corner_tension"}) {
                const auto v = m.constFind(QLatin1String(key));
                if (v != m.cend())
                    list[i].setProperty(key, v->toDouble());
            }
        }
    }
    if (!names.isEmpty()) {
        for (int i = 0; i < list.size(); ++i) {
            const QString name = names.value(i);
            list[i].setName(name.startsWith(QLatin1String("._.")) ? QString() : name);
        }
    }
}


} // namespace

// --- writing -------------------------------------------------------------------------------------

void ContourImpl::_write_node_bin(const ovNode& n, BINWriter& out, QPointF& pos, double& prevX, double& prevY,
                                  int& index, QMap<int, QString>& names)
{
    if (n.hasName())
        names.insert(index, n.name());
    ++index;
    pos = n.point();
    const double dx = pos.x() - prevX;
    const double dy = pos.y() - prevY;
    prevX = pos.x();
    prevY = pos.y();
    const unsigned short s = n.nodeState();
    unsigned char a = static_cast<unsigned char>(typeCode(n.nodeType()));
    if (std::fabs(dx) > kZeroDelta)
        a |= 4;
    if (std::fabs(dy) > kZeroDelta)
        a |= 8;
    if (s & ovNode::Smooth)
        a |= 16;
    if (s & ovNode::Hobby)
        a |= 32;
    if (s & ovNode::G2)
        a |= 64;
    double inkTrap = 0, tension = 0;
    unsigned char b = 0;
    if (n.isSmartAngle()) {
        b |= 1;
        if (n.getProperty("ink_trap", inkTrap, 0))
            b |= 8;
        if (n.getProperty("corner_tension", tension, 0))
            b |= 16;
    }
    if (s & ovNode::InterpolatedX)
        b |= 2;
    if (s & ovNode::InterpolatedY)
        b |= 4;
    if (s & ovNode::Selected)
        b |= 64;
    if (b != 0) {
        out << static_cast<unsigned char>(a | 0x80) << b;
        if (b & 1)
            out << n.smartAngleR();
        if (b & 8)
            out << inkTrap;
        if (b & 16)
            out << tension;
    } else {
        out << a;
    }
    if (a & 4)
        out << dx;
    if (a & 8)
        out << dy;
}

void ContourImpl::_write_nodes_bin(BlockWriter& w, QMap<int, QString>& names)
{
    std::string bytes;
    // Most nodes take a state byte and two short decimals.
    bytes.reserve(1 + 5 * static_cast<size_t>(nodes.size()));
    {
        BINWriter out;
        out.setBuffer(&bytes);
        out.setPrecisionCount(4);
        out << nodes.size();
        QPointF pos;
        double prevX = 0, prevY = 0;
        int index = 0;
        for (const ovNode& n : nodes)
            _write_node_bin(n, out, pos, prevX, prevY, index, names);
    }
    w.appendRawData(kTagNodesData, bytes.data(), static_cast<int>(bytes.size()));
}

namespace {

// Whole coordinates below this size are written and read back exactly by the decimal forms.
constexpr double kExactWhole = 8388608.0;

bool exactWhole(double v) { return std::fabs(v) < kExactWhole && v == std::trunc(v); }

// The bytes BINWriter::writeInt gives a count, which is never negative here.
char* putCount(char* p, unsigned int n)
{
    if (n <= 120) {
        *p++ = static_cast<char>(n + 120);
        return p;
    }
    const unsigned int r = n - 120;
    if (r <= 0x6FF) {
        *p++ = static_cast<char>(0xF8 + (r >> 8));
        *p++ = static_cast<char>(r & 0xFF);
        return p;
    }
    *p++ = static_cast<char>(0xFF);
    *p++ = static_cast<char>(n >> 24);
    *p++ = static_cast<char>(n >> 16);
    *p++ = static_cast<char>(n >> 8);
    *p++ = static_cast<char>(n);
    return p;
}

// The bytes BINWriter::writeFloat gives a whole, non-zero delta between two exact whole
// coordinates: its magnitude stays below 2^24, so the decimal forms without decimals take it up to
// 32767 and a float holds it exactly beyond that, which writeFloat then keeps as it is.
char* putWholeDelta(char* p, double v)
{
    const unsigned char sign = v < 0 ? 0x80 : 0;
    const auto d = static_cast<unsigned int>(v < 0 ? -v : v);
    if (d <= 63) {
        *p++ = static_cast<char>(sign | d);
    } else if (d <= 1023) {
        *p++ = static_cast<char>(sign | 0x40 | (d >> 8));
        *p++ = static_cast<char>(d & 0xFF);
    } else if (d <= 32767) {
        *p++ = static_cast<char>(sign | 0x60);
        *p++ = static_cast<char>(d >> 8);
        *p++ = static_cast<char>(d & 0xFF);
    } else {
        const float f = static_cast<float>(v);
        unsigned int u;
        std::memcpy(&u, &f, 4);
        *p++ = static_cast<char>(sign | 0x70);
        *p++ = static_cast<char>(u);
        *p++ = static_cast<char>(u >> 8);
        *p++ = static_cast<char>(u >> 16);
        *p++ = static_cast<char>(u >> 24);
    }
    return p;
}

// A count and at most a two-byte state and two five-byte deltas per node.
constexpr size_t kMaxNodeBytes = 12;
constexpr size_t kMaxCountBytes = 5;

} // namespace

namespace {

// The node a contour's stored bytes start at: the start the reader made for a closed run of
// off-curve points is left out, as takeFontData does.
ts::Contour::Nodes::const_iterator firstStoredNode(const ts::Contour& source)
{
    auto first = source.nodes.begin();
    const auto end = source.nodes.end();
    if (!source.open && source.nodes.size() > 1 && (first->flags & ts::Node::implied) &&
        std::all_of(std::next(first), end, [](const ts::Node& n) { return n.kind == ts::Node::Off; }))
        ++first;
    return first;
}

} // namespace

bool ContourImpl::appendFontDataNodes(const ts::Contour& source, std::string& out)
{
    const auto first = firstStoredNode(source);
    const auto end = source.nodes.end();
    const size_t count = static_cast<size_t>(std::distance(first, end));
    if (count < 2 || count > static_cast<size_t>(std::numeric_limits<int>::max() / kMaxNodeBytes))
        return false;
    // One pass checks the nodes and encodes them into room for the longest form, cut to what
    // they took at the end; a refusal leaves `out` as it was.
    const size_t at = out.size();
    out.resize(at + kMaxCountBytes + kMaxNodeBytes * count);
    char* const begin = &out[at];
    char* p = putCount(begin, static_cast<unsigned int>(count));
    int run = 0;
    bool allHandles = true;
    double prevX = 0, prevY = 0;
    auto refuse = [&] {
        out.resize(at);
        return false;
    };
    for (auto it = first; it != end; ++it) {
        const ts::Node& t = *it;
        if (!t.name.empty() || t.thickness >= 0 || (std::fabs(t.proportion) > 0.00001f && t.proportion > -1) ||
            (t.flags & ts::Node::G2) || !exactWhole(t.point.x) || !exactWhole(t.point.y))
            return refuse();
        unsigned char a = 0;
        switch (t.kind) {
        case ts::Node::Move:
        case ts::Node::On: a = static_cast<unsigned char>(typeCode(ovNode::On) | (t.smooth ? 16 : 0)); break;
        case ts::Node::Off: a = static_cast<unsigned char>(typeCode(ovNode::Off)); break;
        case ts::Node::Curve: a = static_cast<unsigned char>(typeCode(ovNode::Curve)); break;
        }
        if (t.kind == ts::Node::Curve) {
            ++run;
        } else {
            allHandles = false;
            // Decoding makes a lone handle an off-curve point and keeps the last two of longer runs.
            if (run != 0 && run != 2)
                return refuse();
            run = 0;
        }
        // Whole coordinates: a delta is either none or at least one unit.
        const double dx = t.point.x - prevX;
        const double dy = t.point.y - prevY;
        prevX = t.point.x;
        prevY = t.point.y;
        if (dx != 0)
            a |= 4;
        if (dy != 0)
            a |= 8;
        unsigned char b = 0;
        if (t.flags & ts::Node::interpolatedX)
            b |= 2;
        if (t.flags & ts::Node::interpolatedY)
            b |= 4;
        if (b != 0) {
            *p++ = static_cast<char>(a | 0x80);
            *p++ = static_cast<char>(b);
        } else {
            *p++ = static_cast<char>(a);
        }
        if (a & 4)
            p = putWholeDelta(p, dx);
        if (a & 8)
            p = putWholeDelta(p, dy);
    }
    if (allHandles || (run != 0 && run != 2))
        return refuse();
    out.resize(at + static_cast<size_t>(p - begin));
    return true;
}

bool ContourImpl::takeFontDataStored(const ts::Contour& source)
{
    // Encoded into a buffer each thread keeps: the stored bytes are then allocated once, at their
    // size. Nothing of the contour changes before the nodes have all passed.
    thread_local std::string scratch;
    scratch.clear();
    if (!appendFontDataNodes(source, scratch))
        return false;
    for (const ovNode& n : nodes)
        detach(n);
    nodes.clear();
    const auto first = firstStoredNode(source);
    m_startsWithMove = first != source.nodes.end() && first->kind == ts::Node::Move;
    if (!source.open)
        closed = true;
    clearCaches();
    clearSegments();
    QByteArray bytes(scratch.data(), static_cast<int>(scratch.size()));
    {
        std::lock_guard<std::mutex> locker(storedNodesLock(this));
        storedNodes.swap(bytes);
        undecoded.store(true, std::memory_order_release);
    }
    return true;
}

namespace {

// The suffixes of a node text after its coordinates and type word.
QString textSuffixes(const ovNode& n)
{
    QString out;
    const unsigned short s = n.nodeState();
    if (s & ovNode::Smooth)
        out += QLatin1String(" s");
    if (s & ovNode::Hobby)
        out += QLatin1String(" h");
    if (s & ovNode::G2)
        out += QLatin1String(" g2");
    if (s & ovNode::InterpolatedX)
        out += QLatin1String(" sx");
    if (s & ovNode::InterpolatedY)
        out += QLatin1String(" sy");
    if (n.isSmartAngle()) {
        out += QStringLiteral(" {r:%1}").arg(numberText(n.smartAngleR()));
        double v = 0;
        if (n.getProperty("ink_trap", v, 0))
            out += QStringLiteral(" {i:%1}").arg(numberText(v));
        if (n.getProperty("corner_tension", v, 0))
            out += QStringLiteral(" {t:%1}").arg(numberText(v * 100.0));
    }
    if (n.hasName())
        out += QStringLiteral(" {n:'%1'}").arg(n.name());
    return out;
}

// Kinds that make a cubic handle a text of its own; selection and preview are the editor's state.
constexpr unsigned short kHandleKinds =
    ovNode::KindMask & ~(ovNode::Selected | ovNode::Preview | ovNode::AnyNodeMask);

QStringList nodeTexts(const QVector<ovNode>& list, bool formatted)
{
    QStringList out;
    const QString sep = formatted ? QStringLiteral("  ") : QStringLiteral(" ");
    QString acc;
    int held = 0;
    for (int i = 0; i < list.size(); ++i) {
        const ovNode& n = list[i];
        const QString p = numberText(n.x()) + QLatin1Char(' ') + numberText(n.y());
        if (!acc.isEmpty())
            acc += sep;
        // Every pair is kept, also of a third handle in a row or of handles before an off-curve
        // point: the parser reads each pair back as the node it was.
        acc += p;
        switch (n.nodeType()) {
        case ovNode::Curve:
            if ((n.nodeState() & kHandleKinds) != 0 || n.hasName() || i == list.size() - 1) {
                acc += QLatin1String(" c");
                held = 0;
                break;
            }
            ++held;
            continue;
        case ovNode::Off: acc += QLatin1String(" o"); held = 0; break;
        default: held = 0; break;
        }
        acc += textSuffixes(n);
        out << acc;
        acc.clear();
    }
    return out;
}

} // namespace

namespace {

void writeNodeTexts(BlockWriter& w, const QVector<ovNode>& list)
{
    const QStringList texts = nodeTexts(list, w.isFormatted());
    if (texts.isEmpty() || !w.arrayCreate(kTagNodes, texts.size()))
        return;
    for (const QString& t : texts)
        w.appendString(t);
    w.arrayClose();
}

} // namespace

void ContourImpl::_write_nodes_json(BlockWriter& w) { writeNodeTexts(w, nodes); }

void ContourImpl::writeDataBlock(BlockWriter& w)
{
    // The automatic save writes on a worker thread. There the contour is only read: undecoded
    // bytes are written as they were read, and pending font-data edits wait for the main thread.
    // Still stored nodes have no font-data edits to take back (an edit decodes them first): their
    // bytes go out as they came in.
    const bool mainThread = ovRestoreRound::onMainThread();
    if (mainThread && !needComplete())
        sync();
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    if (isJson(w))
        w.appendValue(kTagOpen, !closed, false);
    else
        w.appendValue(kTagClosed, closed, false);

    const bool stream = isSnapshot(w) || !isJson(w);
    QMap<int, QString> names;
    QVector<ovNode> decoded;
    const QVector<ovNode>* list = &nodes;
    QByteArray stored;
    QVariant storedProperties;
    if (needComplete()) {
        std::lock_guard<std::mutex> locker(storedNodesLock(this));
        stored = storedNodes;
        storedProperties = pendingProperties;
        names = pendingNames;
    }
    if (!stored.isEmpty()) {
        if (stream) {
            w.appendRawData(kTagNodesData, stored.constData(), stored.size());
        } else {
            names.clear();
            // A JSON writer off the main thread: the nodes are decoded into a list of its own.
            readNodes(stored, decoded);
            applyPendingData(decoded, names, storedProperties);
            list = &decoded;
        }
    } else if (stream) {
        _write_nodes_bin(w, names);
    }
    if (!stream)
        writeNodeTexts(w, *list);
    if (!names.isEmpty() && w.arrayCreate(kTagNames, 2 * names.size())) {
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            w.appendValue(kTagIndex, it.key(), -1);
            w.appendValueNoDefault(kTagName, it.value().toUtf8());
        }
        w.arrayClose();
    }

    if (!stored.isEmpty() && stream) {
        // Undecoded: the numbers are still those read with the block.
        if (storedProperties.type() == QVariant::Map && !storedProperties.toMap().isEmpty())
            w.writeVariantDict(kTagProperties, storedProperties);
    } else {
        QVariantMap props;
        const bool snapshot = isSnapshot(w);
        for (int i = 0; i < list->size(); ++i) {
            const ovNode& n = (*list)[i];
            QVariantMap m;
            double v = 0;
            for (const char* key : {"thickness", "proportion"})
                if (n.getProperty(key, v, 0))
                    m.insert(QLatin1String(key), v);
            if (snapshot)
                for (const char* key : {"ink_trap", "corner_tension"})
                    if (n.getProperty(key, v, 0))
                        m.insert(QLatin1String(key), v);
            if (!m.isEmpty())
                props.insert(QString::number(i), m);
        }
        if (!props.isEmpty())
            w.writeVariantDict(kTagProperties, props);
    }
    w.appendTransform(kTagTx, pending);
}

// --- reading -------------------------------------------------------------------------------------

bool ContourImpl::readNodes(const QByteArray& bytes, QVector<ovNode>& list) const
{
    if (bytes.isEmpty())
        return true;
    int count = 0;
    QVector<NodeRecord> records;
    if (!parseStream(bytes, count, records))
        return false;
    if (count < 0)
        return true;
    bringToCount(list, count);
    auto* self = const_cast<ContourImpl*>(this);
    for (int i = 0; i < count; ++i) {
        const NodeRecord& rec = records[i];
        const ovNode& n = list[i];
        unsigned short state = typeOfCode(rec.a);
        if (rec.a & 16)
            state |= ovNode::Smooth;
        if (rec.a & 32)
            state |= ovNode::Hobby;
        if (rec.a & 64)
            state |= ovNode::G2;
        if (rec.b & 2)
            state |= ovNode::InterpolatedX;
        if (rec.b & 4)
            state |= ovNode::InterpolatedY;
        if (rec.b & 64)
            state |= ovNode::Selected;
        if (rec.b & 1)
            state |= ovNode::SmartAngle;
        n.setNodeState(state);
        // A reused node object keeps no corner values of what it was before.
        {
            ovObject radius;
            if (n.impl()->getProperty("radius", radius) && radius.isLive())
                n.impl()->independent(radius);
        }
        for (const char* key : {"radius", "validated_radius", "ink_trap", "corner_tension"})
            n.impl()->removeProperty(key);
        if (rec.b & 1) {
            n.setSmartAngleR(rec.radius);
            n.setProperty("validated_radius", rec.radius);
            if (rec.b & 8)
                n.setProperty("ink_trap", rec.inkTrap);
            if (rec.b & 16)
                n.setProperty("corner_tension", rec.tension);
        }
        {
            // The stored position is exact: no rounding on the way in.
            ovRestoreRound noRound(false);
            n.setXY(QPointF(rec.x, rec.y), false);
        }
        // A list of the caller's own (the worker's copy for a JSON write) stays unattached.
        if (&list == &nodes)
            n.setContour(ovObject(self), i);
    }
    list.squeeze();
    return true;
}

bool ContourImpl::readNodes(const QByteArray& bytes)
{
    if (!readNodes(bytes, nodes))
        return false;
    // Runs of cubic handles: one handle alone is a quadratic point, longer runs keep their last two.
    int i = 0;
    while (i < nodes.size()) {
        if (!nodes[i].isCurve()) {
            ++i;
            continue;
        }
        int end = i;
        while (end < nodes.size() && nodes[end].isCurve())
            ++end;
        const int run = end - i;
        if (i == 0 && end == nodes.size()) {
            for (const ovNode& n : nodes)
                detach(n);
            nodes.clear();
            break;
        }
        if (run == 1) {
            nodes[i].setNodeType(ovNode::Off);
            i = end;
        } else if (run > 2) {
            for (int k = i; k < end - 2; ++k)
                detach(nodes[k]);
            nodes.remove(i, run - 2);
            i += 2;
        } else {
            i = end;
        }
    }
    updateIndices();
    return true;
}

void ContourImpl::_parse_node_str(const QString& text)
{
    QStringList groups;
    QString rest;
    int at = 0;
    while (at < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), at);
        if (open < 0) {
            rest += text.mid(at);
            break;
        }
        rest += text.mid(at, open - at);
        const int close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            groups << text.mid(open);
            break;
        }
        groups << text.mid(open, close - open + 1);
        // The group stood between two pieces: they stay apart.
        rest += QLatin1Char(' ');
        at = close + 1;
    }
    static const QRegularExpression separators(QStringLiteral("[\\s\\t\\r\\n;,]"));
    QStringList pieces = rest.split(separators, Qt::SkipEmptyParts);
    pieces += groups;

    ovNode current(0.0, 0.0, ovNode::On);
    unsigned short type = ovNode::On;
    unsigned short kinds = 0;
    QVector<double> queue;
    auto append = [this](const ovNode& n) {
        attach(n, nodes.size());
        nodes.append(n);
    };
    for (const QString& piece : pieces) {
        if (piece == QLatin1String("o"))
            type = ovNode::Off;
        else if (piece == QLatin1String("c"))
            type = ovNode::Curve;
        else if (piece == QLatin1String("s"))
            kinds |= ovNode::Smooth;
        else if (piece == QLatin1String("h"))
            kinds |= ovNode::Hobby;
        else if (piece == QLatin1String("g2"))
            kinds |= ovNode::G2;
        else if (piece == QLatin1String("sx"))
            kinds |= ovNode::InterpolatedX;
        else if (piece == QLatin1String("sy"))
            kinds |= ovNode::InterpolatedY;
        else if (piece.startsWith(QLatin1Char('{'))) {
            QString inner = piece.mid(1);
            if (inner.endsWith(QLatin1Char('}')))
                inner.chop(1);
            const QStringList kv = inner.split(QLatin1Char(':'));
            if (kv.size() != 2) {
                qCWarning(lcContourStorage) << "strange expression:" << piece;
                continue;
            }
            const QString& key = kv[0];
            if (key == QLatin1String("n")) {
                QString name = kv[1];
                name.remove(QLatin1Char('\''));
                current.setName(name);
                continue;
            }
            bool ok = false;
            const double v = kv[1].toDouble(&ok);
            if (!ok)
                continue;
            if (key == QLatin1String("r")) {
                current.setSmartAngleR(v);
                current.setProperty("validated_radius", v);
                kinds |= ovNode::SmartAngle;
            } else if (key == QLatin1String("i")) {
                current.setProperty("ink_trap", v);
            } else if (key == QLatin1String("t")) {
                current.setProperty("corner_tension", v / 100.0);
            }
        } else {
            bool ok = false;
            const double v = piece.toDouble(&ok);
            if (!ok)
                continue;
            queue.append(v);
            if (queue.size() == 3) {
                current.setXY(QPointF(queue[0], queue[1]), false);
                current.setNodeState(ovNode::Curve, 0);
                append(current);
                current = ovNode(0.0, 0.0, ovNode::On);
                queue.remove(0, 2);
            }
        }
    }
    if (queue.size() >= 2) {
        current.setXY(QPointF(queue[0], queue[1]), false);
        current.setNodeState(type, kinds);
        append(current);
    }
}

void ContourImpl::readNodeNames(BlockReader& r)
{
    int index = -1;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagIndex) {
            r.readValue(index);
        } else if (tag == kTagName) {
            QString name;
            r.readValueUTF8(name);
            if (index >= 0)
                pendingNames.insert(index, name);
            index = -1;
        } else {
            // Anything else has a value of unknown length: the list ends here.
            break;
        }
    }
    hasPendingData = true;
}


void ContourImpl::assignNodeNames() const
{
    for (const ovNode& n : nodes) {
        if (n.isNull())
            continue;
        n.impl()->removeProperty("thickness");
        n.impl()->removeProperty("proportion");
    }
    if (hasPendingData)
        applyPendingData(nodes, pendingNames, pendingProperties);
}

bool ContourImpl::readDataBlock(BlockReader& r)
{
    m_fontDataEdited = false;
    m_startsWithMove = false;
    closed = false;
    pendingNames.clear();
    pendingProperties = QVariant();
    hasPendingData = false;
    setName(QString());
    {
        std::lock_guard<std::mutex> locker(storedNodesLock(this));
        storedNodes.clear();
        undecoded.store(false, std::memory_order_release);
    }
    pending = QTransform();
    clearCaches();
    clearSegments();

    StorageInfo* st = r.storage();
    const int mode = st ? st->mode : 2;
    const bool defer = st && st->newerLayout;
    bool sawNodes = false;
    bool hasClosed = false, closedValue = false, hasOpen = false, openValue = false;
    bool ok = true;
    int tag = 0;
    while (ok && !r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagTx:
            if (r.dictOpen()) {
                r.readTransform(pending);
                r.dictClose();
            }
            break;
        case kTagNamesDict:
            if (r.dictOpen()) {
                readNodeNames(r);
                r.dictClose();
            }
            break;
        case kTagProperties: {
            QVariant v;
            r.readVariantDict(v);
            pendingProperties = v;
            hasPendingData = true;
            break;
        }
        case kTagNodes: {
            if (!r.arrayOpen())
                break;
            if (!sawNodes || mode == kSnapshot) {
                for (const ovNode& n : nodes)
                    detach(n);
                nodes.clear();
            }
            sawNodes = true;
            while (!r.dictAtEnd() && !r.hasErrorMsg()) {
                if (mode == kSnapshot) {
                    ovNode n(r.readObject(ovNode::instanceType()));
                    if (n.isNull() || n.type() != ovNode::instanceType())
                        break;
                    attach(n, nodes.size());
                    nodes.append(n);
                } else {
                    QString text;
                    r.readValue(text);
                    if (r.hasErrorMsg())
                        break;
                    _parse_node_str(text);
                }
            }
            r.arrayClose();
            break;
        }
        case kTagNames:
            if (r.arrayOpen()) {
                readNodeNames(r);
                r.arrayClose();
            }
            break;
        case kTagOpen:
            hasOpen = true;
            r.readValue(openValue);
            break;
        case kTagClosed:
            hasClosed = true;
            r.readValue(closedValue);
            break;
        case kTagNodesData: {
            QByteArray bytes;
            if (!r.readRawData(bytes))
                break;
            sawNodes = true;
            if (defer) {
                for (const ovNode& n : nodes)
                    detach(n);
                nodes.clear();
                std::lock_guard<std::mutex> locker(storedNodesLock(this));
                storedNodes = bytes;
                undecoded.store(!bytes.isEmpty(), std::memory_order_release);
            } else if (!readNodes(bytes)) {
                r.errorMsg(QStringLiteral("contour: node data cut short or damaged"));
            }
            break;
        }
        case kTagName: {
            QString s;
            r.readValueUTF8(s);
            setName(s);
            break;
        }
        default: ok = false; break;
        }
    }
    // A block without nodes leaves none, also in a contour that had some.
    if (!sawNodes) {
        for (const ovNode& n : nodes)
            detach(n);
        nodes.clear();
    }
    const bool fallback = mode == kJsonFile;
    closed = hasClosed ? closedValue : hasOpen ? !openValue : fallback;
    if (!needComplete())
        assignNodeNames();
    return ok;
}

bool ContourImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    pending = QTransform();
    closed = false;
    {
        std::lock_guard<std::mutex> locker(storedNodesLock(this));
        storedNodes.clear();
        undecoded.store(false, std::memory_order_release);
    }
    clearCaches();
    clearSegments();
    int tag = 0;
    int length = 0;
    while (!r.failed() && r.readTag(tag, &length)) {
        if (r.failed())
            break;
        switch (tag) {
        case k2015Transform: r.readTransform(pending); break;
        case k2015Closed: r.readValue(closed); break;
        case k2015Nodes: {
            QDataStream& s = r.dataStream();
            BINReader_BinaryFormatVersion_2015 in(&s);
            const int count = in.readInt();
            if (r.failed() || count < 0)
                break;
            // Every record takes at least its state byte.
            const qint64 left = s.device() ? s.device()->bytesAvailable() : 0;
            if (count > left) {
                r.addError(QStringLiteral("contour: more nodes than the data holds"));
                s.setStatus(QDataStream::ReadCorruptData);
                break;
            }
            bringToCount(nodes, count);
            double px = 0, py = 0;
            unsigned short prevType = ovNode::On;
            for (int i = 0; i < count && !r.failed(); ++i) {
                unsigned char a = 0, b = 0;
                double radius = 0;
                in >> a;
                if (a & 0x80) {
                    in >> b;
                    if (b & 1)
                        radius = in.readDouble();
                }
                if (a & 4)
                    px += in.readDouble();
                if (a & 8)
                    py += in.readDouble();
                const ovNode& n = nodes[i];
                const unsigned short type = (a & 3) ? typeOfCode(a) : prevType;
                prevType = type;
                unsigned short state = type;
                if (a & 16)
                    state |= ovNode::Smooth;
                if (a & 32)
                    state |= ovNode::Hobby;
                if (a & 64)
                    state |= ovNode::G2;
                n.setNodeState(state);
                if (b & 1) {
                    n.setSmartAngleEnbl(true, false);
                    n.setSmartAngleR(radius);
                    n.setProperty("validated_radius", radius);
                }
                {
                    ovRestoreRound noRound(false);
                    n.setXY(QPointF(px, py), false);
                }
                attach(n, i);
            }
            break;
        }
        default:
            // A counted entry can be passed over; an unknown uncounted one ends the block.
            if (tag > 0 && length > 0)
                r.dataStream().skipRawData(length);
            break;
        }
    }
    return true;
}

// --- lazy decoding -------------------------------------------------------------------------------

void ContourImpl::complete() const
{
    auto* self = const_cast<ContourImpl*>(this);
    {
        std::lock_guard<std::mutex> locker(storedNodesLock(this));
        if (!storedNodes.isEmpty()) {
            const QByteArray bytes = storedNodes;
            if (!self->readNodes(bytes))
                qCWarning(lcContourStorage) << "contour: stored node data cut short or damaged";
            self->storedNodes.clear();
            self->clearCaches();
            self->clearSegments();
            // Names and numbers before the flag: a writer that sees it cleared sees whole nodes.
            assignNodeNames();
            self->undecoded.store(false, std::memory_order_release);
            return;
        }
    }
    assignNodeNames();
}

void ContourImpl::ensureComplete() const
{
    if (needComplete() && ovRestoreRound::onMainThread())
        complete();
}

void ovContour::ensureComplete() const
{
    if (ContourImpl* c = d())
        c->ensureComplete();
}

bool ovContour::needComplete() const
{
    ContourImpl* c = d();
    return c && c->needComplete();
}

void ovContour::complete() const
{
    if (ContourImpl* c = d())
        if (ovRestoreRound::onMainThread())
            c->complete();
}
