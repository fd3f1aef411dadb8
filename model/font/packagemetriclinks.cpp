// Metrics links of many glyphs at once: each glyph's side-bearing or advance becomes an
// expression naming the glyph it follows. Optically equal classes from the rasteriser come first;
// then every glyph left unlinked on a side follows the best of the user's key glyphs of its
// Unicode category whose side-bearing lies within a share of the glyph's body width.
#include "model/glyph/ovglyph.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/progressnotifier.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/raster/Raster.h"
#include "tessaron/raster/StatBitmap.h"

#include <QObject>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <list>

namespace {

// Stands for "no Unicode value". firstCode drops it from a glyph's list and returns it when
// neither the list nor the name gives a code, and the key pass skips a glyph that gets it.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;
// One resolution serves the key profiles, the compare lines and each glyph's raster. They are
// compared with each other below, so they have to change together.
constexpr double kResolution = 100;

// Halves move away from zero, 2.5 to 3 and -2.5 to -3, so bearings of opposite sign round alike.
// Zero takes the ceil branch and yields -0.0, which still compares equal to 0.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// At most one decimal, no trailing zeros.
QString offsetText(double v)
{
    // Fixed notation with one digit keeps exponents out of the expression. 12.0 becomes "12",
    // 12.25 keeps one decimal, and -0.04 passes through "-0.0" and "-0" to end as "0".
    QString s = QString::number(v, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Builds the text that setMetricsLeft, setMetricsRight and setMetricsWidth receive. For a key n, a
// delta of 12 gives "n+12", -7 gives "n-7" and 0 gives the bare name.
QString expression(const QString& keyName, double delta)
{
    QString name = ovPackage::getShortName(keyName);
    // A hyphen would read as a subtraction.
    if (name.contains(QLatin1Char('-')))
        name = QLatin1Char('\'') + name + QLatin1Char('\'');
    if (delta > 0)
        return QStringLiteral("%1+%2").arg(name, offsetText(delta));
    // The minus sign is already in the pattern, so the magnitude is passed; passing the delta
    // itself would write the sign twice.
    if (delta < 0)
        return QStringLiteral("%1-%2").arg(name, offsetText(-delta));
    return name;
}

// The first Unicode value, else the one the name implies; kNoValue for neither.
uint32_t firstCode(const ovGlyph& g)
{
    // Placeholders are removed before the emptiness test, so a list holding nothing but kNoValue
    // still falls through to the name lookup.
    QVector<unsigned int> codes;
    g.unicodes(codes, true, false);
    codes.removeAll(kNoValue);
    if (!codes.isEmpty())
        return codes.front();
    const uint32_t code = ts::Nametable::T.unc(g.name().toStdString());
    return code == 0 ? kNoValue : code;
}

// Progress of one call through the hub, when there is one, and the stop button's request.
struct Progress {
    // The instance is asked for only when one exists. With a null hub, show and value do nothing,
    // and callers need no test of their own for those two.
    ovNotices* hub = ovNotices::hasInstance() ? ovNotices::instance() : nullptr;
    ProgressNotifier stop;

    Progress()
    {
        // The string-based connect resolves the signal at run time, so the hub object is first
        // checked for it. The receiver is a member, and Qt drops the connection when this object
        // is destroyed.
        QObject* o = hub ? hub->hubObject() : nullptr;
        if (o && o->metaObject()->indexOfSignal("signalStopClicked()") >= 0)
            QObject::connect(o, SIGNAL(signalStopClicked()), &stop, SLOT(stop()));
    }
    void show(bool on)
    {
        if (hub)
            hub->noticeProgressShow(on);
    }
    void value(int v)
    {
        if (hub)
            hub->noticeProgressValue(v);
    }
};

} // namespace

bool ovPackage::buildMetricsLinks(const QList<ts::Glyph*>& glyphs, const MetricsLinksOptions& options) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->buildMetricsLinks(glyphs, options);
}

// Both passes only fill maps keyed by glyph identity; the expressions are written in the loops at
// the end. Every glyph is therefore measured before any link of this call is set. The result is
// false only without a package or font, and true even if no link was found.
bool PackageImpl::buildMetricsLinks(const QList<ts::Glyph*>& glyphs, const ovPackage::MetricsLinksOptions& options)
{
    if (!package || !package->font)
        return false;
    const ovPackage font{ovObject(this)};
    Progress progress;
    // Only the window, its range and its message depend on the count. The later value and hide
    // calls go out for short lists too.
    if (glyphs.size() > 50) {
        progress.show(true);
        if (progress.hub) {
            progress.hub->noticeProgressRange(100);
            progress.hub->noticeProgressMessage(QStringLiteral("<b>Linking metrics...</b>"));
        }
    }
    // The key pass measures keys and glyphs alike through this transform. The optical pass does
    // not use it.
    const QTransform measuring = font.getSlantTransform();

    QList<ovGlyph> leftKeyGlyphs, rightKeyGlyphs;
    QList<QString> leftTyped, rightTyped;
    keys2glyphs(options.keysLeft, leftKeyGlyphs, leftTyped, options.keysNotFound);
    keys2glyphs(options.keysRight, rightKeyGlyphs, rightTyped, options.keysNotFound);
    // A key glyph must not be given a link on the side it is a key for, or it would follow another
    // glyph instead of leading. The sets are separate, so a left key may still be linked on its
    // right side.
    QSet<unsigned long long> leftKeyIds, rightKeyIds;
    for (const ovGlyph& g : leftKeyGlyphs)
        leftKeyIds.insert(g.identity());
    for (const ovGlyph& g : rightKeyGlyphs)
        rightKeyIds.insert(g.identity());

    // Assignment by identity means a glyph found in several optical classes keeps the link written
    // last.
    QMap<unsigned long long, MetricsReference> leftLinks, rightLinks, widthLinks;

    if (options.linkOptical) {
        font.prepareTessaronData(false);
        std::list<ts::Glyph*> list;
        for (ts::Glyph* g : glyphs)
            if (g)
                list.push_back(g);
        std::list<ts::MetricsClass> classes;
        ts::Raster raster;
        // Only kind 0 is shown and can answer true, which it does once the stop button has been
        // pressed.
        const ts::Raster::Progress report = [&progress](int kind, int percent) {
            if (kind == 0 && progress.hub)
                progress.hub->noticeProcessProgress(percent);
            return kind == 0 && progress.stop.stopRequested();
        };
        raster.buildKerningClasses(classes, package, list, 4, true, false, true, options.useScript, report);
        ts::Font* data = package->font;
        const ts::GlyphsR resolver(&data->glyphs);
        for (const ts::MetricsClass& cls : classes) {
            const std::string keyName = cls.keyGlyphName();
            const ts::Glyph* key = data->findName(keyName);
            if (!key)
                continue;
            const double advance = key->layerAdvanceWidth(std::string());
            const ts::Rect box = key->boundingBox(resolver, ts::Matrix(), false, true, true);
            // The box width is the divisor of the share tests below, so a key without a positive
            // width drops its whole class.
            if (box.isEmpty() || box.right <= box.left)
                continue;
            // Key and glyph bearings are both rounded before they are subtracted, so the optical
            // offsets are whole numbers.
            const double keyLeft = roundHalfAway(box.left);
            const double keyRight = roundHalfAway(advance - box.right);
            const double w = box.right - box.left;
            const QString keyText = QString::fromStdString(keyName);
            // Class members are name ids. Each is turned into a name and looked up in the font,
            // and names the font lacks are passed over.
            for (unsigned id : cls.glyphs) {
                const std::string& name = otl::_names.name(id);
                // The key is a member of its own class and would otherwise refer to itself.
                if (name == keyName)
                    continue;
                const ovGlyph g = font.findName(QString::fromStdString(name), false);
                if (!g.isValid())
                    continue;
                double l = 0, r = 0;
                // The default transform matches the default matrix used for the key's box, so both
                // are measured upright and the difference is meaningful.
                g.getSB(l, r, nullptr, QTransform());
                l = roundHalfAway(l);
                r = roundHalfAway(r);
                const unsigned long long gid = g.identity();
                // The classes' flags name the side of the kerning pair the class serves: a class
                // for the right of a pair shares the glyphs' left sides.
                if (cls.right && std::fabs(l - keyLeft) * 100 / w < 5 && !leftKeyIds.contains(gid))
                    leftLinks[gid] = MetricsReference{keyText, 0, l - keyLeft};
                // An exactly equal advance takes the place of the right link from this class: with
                // the left side linked too, the right side follows from the width. Otherwise the
                // right bearing must differ by less than 5 percent of the key's box width; with a
                // width of 500, 24 passes and 25 does not.
                if (g.advanceWidth(QString()) == advance && !leftKeyIds.contains(gid) && !rightKeyIds.contains(gid))
                    widthLinks[gid] = MetricsReference{keyText, 0, 0};
                else if (cls.left && std::fabs(r - keyRight) * 100 / w < 5 && !rightKeyIds.contains(gid))
                    rightLinks[gid] = MetricsReference{keyText, 0, r - keyRight};
                g.changed();
            }
        }
    }

    // The optical pass owns the first half of the bar and the key pass the second.
    progress.value(50);
    QList<KeyGlyph> leftKeys, rightKeys;
    // The keys are measured with the same transform, optical flag and resolution as the glyphs in
    // the loop below; otherwise their bearings and profiles could not be compared.
    get_key_ids(leftKeys, leftKeyGlyphs, leftTyped, measuring, options.compareOptically, kResolution,
                options.keysNotFound);
    get_key_ids(rightKeys, rightKeyGlyphs, rightTyped, measuring, options.compareOptically, kResolution,
                options.keysNotFound);
    if (!leftKeys.isEmpty() || !rightKeys.isEmpty()) {
        QMultiMap<unsigned long long, KeyLink> leftCandidates, rightCandidates;
        const int n = glyphs.size();
        int reported = 50;
        for (int i = 0; i < n; ++i) {
            // Runs from 50 to 100 in whole steps: with 200 glyphs, i = 99 gives 50 + 100 * 50 /
            // 200 = 75. The hub hears only of a rise, so at most 50 times.
            const int value = 50 + (i + 1) * 50 / n;
            if (value > reported) {
                progress.value(value);
                reported = value;
            }
            ts::Glyph* tg = glyphs[i];
            if (!tg)
                continue;
            const ovGlyph g(tg, package);
            if (!g.isValid())
                continue;
            // Without a code there is no category to match against the keys, so the glyph gets no
            // key link.
            const uint32_t code = firstCode(g);
            if (code == kNoValue)
                continue;
            const int category = u_charType(UChar32(code));
            UErrorCode status = U_ZERO_ERROR;
            const int script = int(uscript_getScript(UChar32(code), &status));
            double l = 0, r = 0;
            g.getSB(l, r, nullptr, measuring);
            // Taken before the bearings are rounded, so that their rounding doesn't shift the body
            // width: an advance of 600 with bearings 50.4 and 49.6 gives 500.
            const double body = g.advanceWidth(QString()) - l - r;
            l = roundHalfAway(l);
            r = roundHalfAway(r);
            double top = 0, bottom = 0;
            ts::StatBitmap profile;
            ts::BBox bbox;
            ts::Bitmap bitmap;
            if (options.compareOptically) {
                prepare_compare_lines(tg, top, bottom, kResolution);
                ts::Raster raster;
                raster.rasterize(tg, package, int(kResolution), bbox, bitmap, false);
                // A glyph without pixels keeps a default profile, and the comparison below still
                // runs with it.
                if (!bitmap.empty()) {
                    profile = ts::StatBitmap(bbox, &bitmap);
                    profile.process();
                }
            }
            const double t = roundHalfAway(std::fabs(body));
            // A body of 500 and a tolerance of 10 allow offsets below 50. The test is strict, so a
            // body that rounds to 0 gives a limit of 0 and no key qualifies.
            const double limit = options.toleranceKeys * t / 100;
            const unsigned long long gid = g.identity();
            // Gathers every key that qualifies for one side of the glyph; best chooses later. Only
            // the bearing offset decides admission, while the optical difference is merely stored
            // for ranking and stays 0 when optical comparison is off.
            const auto collect = [&](const QList<KeyGlyph>& keys, bool left, QMultiMap<unsigned long long, KeyLink>& out) {
                for (int j = 0; j < keys.size(); ++j) {
                    const KeyGlyph& k = keys[j];
                    if (k.category != category || (options.useScript && k.script != script))
                        continue;
                    const double delta = left ? l - k.lsb : r - k.rsb;
                    double difference = 0;
                    if (options.compareOptically) {
                        // A glyph without its own compare line borrows the key's. The band then
                        // runs from the smaller top to the larger bottom, the heights both share:
                        // tops 70 and 50 with bottoms 0 and -20 give 50 to 0.
                        const double gTop = std::isnan(top) ? k.top : top;
                        const double gBottom = std::isnan(bottom) ? k.bottom : bottom;
                        const int bandTop = int(std::min(k.top, gTop));
                        const int bandBottom = int(std::max(k.bottom, gBottom));
                        difference = left ? k.profile.differenceLeft(profile, bandTop, bandBottom)
                                          : k.profile.differenceRight(profile, bandTop, bandBottom);
                    }
                    if (std::fabs(delta) < limit)
                        out.insert(gid, KeyLink{j, delta, difference});
                }
            };
            // Optical links take precedence: a side already linked by the first pass collects no
            // candidates.
            if (!leftKeys.isEmpty() && !leftLinks.contains(gid) && !leftKeyIds.contains(gid))
                collect(leftKeys, true, leftCandidates);
            if (!rightKeys.isEmpty() && !rightLinks.contains(gid) && !rightKeyIds.contains(gid))
                collect(rightKeys, false, rightCandidates);
        }
        // Reduces the candidates to one link per glyph. A glyph listed twice only repeats its
        // candidates, and uniqueKeys yields ids with at least one value, so the list has a front.
        const auto best = [](const QMultiMap<unsigned long long, KeyLink>& candidates, const QList<KeyGlyph>& keys,
                             QMap<unsigned long long, MetricsReference>& links) {
            for (const unsigned long long gid : candidates.uniqueKeys()) {
                QList<KeyLink> list = candidates.values(gid);
                // The map gives the latest first; the order of the keys as typed breaks ties.
                std::stable_sort(list.begin(), list.end(),
                                 [](const KeyLink& a, const KeyLink& b) { return a.keyIndex < b.keyIndex; });
                // This sort sets the ranking through KeyLink's own order. It has to be stable and
                // come second, or the key order set just before would be lost among equals.
                std::stable_sort(list.begin(), list.end());
                const KeyLink& first = list.front();
                const KeyGlyph& k = keys[first.keyIndex];
                links[gid] = MetricsReference{k.key, k.glyph, first.delta};
            }
        };
        best(leftCandidates, leftKeys, leftLinks);
        best(rightCandidates, rightKeys, rightLinks);
    }

    // Links from the key pass carry the key's glyph id; optical links carry 0 and are resolved by
    // name.
    const auto keyGlyphOf = [&font](const MetricsReference& ref) {
        ovGlyph k = ref.keyGlyph ? ovGlyph(ovObject(ref.keyGlyph)) : ovGlyph();
        if (!k.isValid())
            k = font.findName(ref.keyName, false);
        return k;
    };
    for (auto it = leftLinks.cbegin(); it != leftLinks.cend(); ++it) {
        const ovGlyph g{ovObject(it.key())};
        if (!g.isValid())
            continue;
        // The mark goes on the key, not on the glyph that follows it, and a flag of 0 turns
        // marking off.
        if (options.flagLeft != 0) {
            const ovGlyph k = keyGlyphOf(it.value());
            if (k.isValid())
                k.setMark(options.flagLeft, false, false);
        }
        g.setMetricsLeft(expression(it.value().keyName, it.value().delta));
        g.changed();
    }
    for (auto it = rightLinks.cbegin(); it != rightLinks.cend(); ++it) {
        const ovGlyph g{ovObject(it.key())};
        if (!g.isValid())
            continue;
        if (options.flagRight != 0) {
            const ovGlyph k = keyGlyphOf(it.value());
            if (k.isValid()) {
                // Relies on the left loop having run first, since a key still bearing the left
                // flag is taken to serve both sides and gets the mean. With flags 20 and 60 it
                // goes from 20 to 40, and a second glyph following it finds 40 and leaves it.
                const int both = (options.flagLeft + options.flagRight) / 2;
                const int mark = k.mark();
                if (mark == options.flagLeft)
                    k.setMark(both, false, false);
                else if (mark != both)
                    k.setMark(options.flagRight, false, false);
            }
        }
        g.setMetricsRight(expression(it.value().keyName, it.value().delta));
        g.changed();
    }
    // Equal advances need no offset, so the expression is the key's name alone.
    for (auto it = widthLinks.cbegin(); it != widthLinks.cend(); ++it) {
        const ovGlyph g{ovObject(it.key())};
        if (g.isValid())
            g.setMetricsWidth(expression(it.value().keyName, 0));
    }
    progress.show(false);
    return true;
}
