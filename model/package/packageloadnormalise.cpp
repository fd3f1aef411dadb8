// What makes a font read from a package block consistent before it is used: feature block ends,
// lookup maps, unique glyph names (the user is told), names for unnamed glyphs, one glyph per
// Unicode value, guidelines of older files on every master, the current master and axis defaults.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/object/ovwarningpresenter.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

#include <algorithm>
#include <map>

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

QString glyphLink(const QString& name) { return QStringLiteral("<a href=\"glyph:%1\">%1</a>").arg(name.toHtmlEscaped()); }

// "a12" gives ("a", 12); a name without trailing digits, or of digits only, gives (name, 1).
std::pair<std::string, long long> splitNumber(const std::string& name)
{
    size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9')
        --i;
    if (i == name.size() || i == 0 || name.size() - i > 18)
        return {name, 1};
    return {name.substr(0, i), std::stoll(name.substr(i))};
}

void renameGlyph(ts::Font& font, ts::Glyph* g, const std::string& name)
{
    g->name = name;
    if (ovGlyph::hasInstance(g))
        ovGlyph::instance(g->id).syncName();
    font.glyphsByName[name] = g;
    font.glyphsByID[g->id] = g;
}

std::string preferredName(uint32_t code)
{
    return ts::Nametable::T.niceName(std::string(), code, ovPreferences::niceNameMode(), true);
}

} // namespace

// --- ovWarningPresenter ------------------------------------------------------------------------------

namespace {
ovWarningPresenter*& presenterSlot()
{
    static ovWarningPresenter* presenter = nullptr;
    return presenter;
}
} // namespace

void ovWarningPresenter::setPresenter(ovWarningPresenter* presenter) { presenterSlot() = presenter; }
ovWarningPresenter* ovWarningPresenter::presenter() { return presenterSlot(); }
void ovWarningPresenter::show(const QString& title, const QString& text, const QString& informative)
{
    if (ovWarningPresenter* p = presenterSlot())
        p->warning(title, text, informative);
}

// --- PackageImpl --------------------------------------------------------------------------------------

QStringList PackageImpl::_resolve_duplicate_names(size_t named)
{
    ts::Font& font = *package->font;
    // With current maps every distinct name is one key: as many keys as named glyphs leaves no
    // name twice.
    if (font.mapsValid && named == font.glyphsByName.size())
        return {};
    std::multimap<std::string, std::string> renamed;
    for (ts::Glyph* g : font.glyphs) {
        if (!g || g->name.empty())
            continue;
        auto it = font.glyphsByName.find(g->name);
        if (it == font.glyphsByName.end() || it->second == g)
            continue;
        const std::pair<std::string, long long> split = splitNumber(g->name);
        long long n = split.second;
        std::string candidate;
        do
            candidate = split.first + std::to_string(n++);
        while (font.glyphsByName.count(candidate));
        renamed.emplace(g->name, candidate);
        renameGlyph(font, g, candidate);
    }
    QStringList lines;
    for (auto it = renamed.begin(); it != renamed.end(); it = renamed.upper_bound(it->first)) {
        QString line = QLatin1Char('/') + fromStd(it->first).toHtmlEscaped();
        const auto range = renamed.equal_range(it->first);
        for (auto r = range.first; r != range.second; ++r)
            line += QStringLiteral(" /") + glyphLink(fromStd(r->second));
        lines << line;
    }
    return lines;
}

void PackageImpl::collectLayerColors(GlyphImpl* glyph)
{
    if (!glyph)
        return;
    if (const QVector<StoredLayerFacts>* facts = glyph->storedLayerFacts()) {
        for (const StoredLayerFacts& f : *facts)
            if (!layerColors.contains(f.name))
                layerColors.insert(f.name, f.colour);
        return;
    }
    for (const ovLayer& l : glyph->layersRead())
        if (l.isLive() && !layerColors.contains(l.name()))
            layerColors.insert(l.name(), l.wireframeColor());
}

void PackageImpl::_name_unnamed_glyphs()
{
    ts::Font& font = *package->font;
    int counter = 0;
    for (ts::Glyph* g : font.glyphs) {
        if (!g || !g->name.empty())
            continue;
        std::string name;
        for (unsigned u : g->unicodes) {
            const std::string candidate = preferredName(u);
            if (!candidate.empty() && !font.glyphsByName.count(candidate)) {
                name = candidate;
                break;
            }
        }
        while (name.empty() || font.glyphsByName.count(name))
            name = "_" + std::to_string(++counter);
        renameGlyph(font, g, name);
    }
}

void PackageImpl::_resolve_duplicate_unicodes(size_t values)
{
    ts::Font& font = *package->font;
    // With current maps as many keys as values listed means no value is listed twice.
    if (font.mapsValid && values == font.glyphsByUnicode.size())
        return;
    std::multimap<unsigned, ts::Glyph*> byValue;
    for (ts::Glyph* g : font.glyphs)
        if (g)
            for (unsigned u : g->unicodes)
                byValue.emplace(u, g);
    std::set<ts::Glyph*> losers;
    for (auto it = byValue.begin(); it != byValue.end(); it = byValue.upper_bound(it->first)) {
        const auto range = byValue.equal_range(it->first);
        // Most recently entered first.
        std::vector<ts::Glyph*> group;
        for (auto r = range.first; r != range.second; ++r)
            group.insert(group.begin(), r->second);
        if (group.size() < 2)
            continue;
        const std::string preferred = preferredName(it->first);
        ts::Glyph* keeper = nullptr;
        for (ts::Glyph* g : group)
            if (!preferred.empty() && g->name == preferred) {
                keeper = g;
                break;
            }
        if (!keeper)
            for (ts::Glyph* g : group)
                if (ts::Nametable::T.unc(g->name) == it->first) {
                    keeper = g;
                    break;
                }
        if (!keeper)
            keeper = group.front();
        for (ts::Glyph* g : group)
            if (g != keeper)
                losers.insert(g);
    }
    for (ts::Glyph* g : losers)
        g->unicodes.clear();
}

void PackageImpl::normaliseAfterLoad(bool hadMasters, bool snapshot)
{
    setProperty("has_masters", hadMasters ? 1 : 0);
    // A feature text read from a file stays as written, blank lines after a block included, so
    // that the next save writes the same bytes. Only a font whose file held the compiled form
    // alone gets its text here, made from that form with one line feed per block; an undo
    // snapshot keeps what it holds either way.
    otl::LayoutFea* layout = package && package->font ? package->font->getLayoutFea() : nullptr;
    if (!snapshot && layout && !layout->hasFeaText())
        truncateFeatures();
    if (!package || !package->font)
        return;
    ts::Font& font = *package->font;
    font.rebuildMaps();

    // An axis whose range was never set takes the span of the masters along it.
    for (ovAxis& a : axes) {
        if (a.designMinimum < a.designMaximum)
            continue;
        bool seen = false;
        double lo = 0, hi = 0;
        for (const PackageMaster& m : masters) {
            double v = 0;
            if (!m.location.hasAxis(a, v))
                continue;
            lo = seen ? std::min(lo, v) : v;
            hi = seen ? std::max(hi, v) : v;
            seen = true;
        }
        if (seen) {
            a.designMinimum = lo;
            a.designMaximum = hi;
        }
    }
    for (int i = masters.size() - 1; i >= 0; --i)
        if (masters[i].name == QLatin1String("#instance")) {
            masters[i].clear(true);
            masters.removeAt(i);
            currentMasterCache = nullptr;
        }
    // One walk over the glyphs: components learn their font, the composite pass gets the few
    // glyphs that hold a component or builder, and layer colours are taken on the way unless a
    // glyph still to be imported gets its layers only from that pass.
    QList<ovGlyph> withComponents;
    bool colorsAfterImport = false;
    for (ts::Glyph* g : font.glyphs) {
        if (!g)
            continue;
        const ovGlyph glyph = ovGlyph::instance(g->id);
        GlyphImpl* gi = glyph.d();
        if (!gi)
            continue;
        colorsAfterImport = colorsAfterImport || gi->needImport;
        if (!colorsAfterImport)
            collectLayerColors(gi);
        if (!glyphNeedsComponentWork(gi))
            continue;
        withComponents << glyph;
        for (const ovLayer& l : gi->layers)
            if (l.isLive() && layerNeedsComponentWork(l.d()))
                l.updateComponentsPackage();
    }
    updateLoadedComposites(withComponents);

    // One walk counts for all three checks below: renaming gives no glyph a name of nothing and
    // takes none away, and neither renaming nor naming touches a value.
    size_t named = 0, unnamed = 0, values = 0;
    for (const ts::Glyph* g : font.glyphs) {
        if (!g)
            continue;
        ++(g->name.empty() ? unnamed : named);
        values += g->unicodes.size();
    }
    const QStringList lines = _resolve_duplicate_names(named);
    if (!lines.isEmpty()) {
        const QString who = lines.size() == 1 ? QStringLiteral("One glyph has")
                                              : QStringLiteral("%1 glyphs have").arg(lines.size());
        const QString text = QStringLiteral("%1 duplicate glyph names. This is not supported.").arg(who);
        const QString informative =
            QStringLiteral("%1 will add a suffix to some glyph names to make them unique.").arg(QStringLiteral("Orvanta"));
        const QString report = QStringLiteral("Resolved duplicate glyph names:\n") + lines.join(QLatin1Char('\n')) +
                               QStringLiteral("<br>");
        duplicateNameReport = report;
        if (ovModel::exists())
            emit ovModel::instance()->signalOutput(report, true);
        ovWarningPresenter::show(QStringLiteral("Duplicate Glyph Names"), text, informative);
    }
    if (colorsAfterImport)
        for (ts::Glyph* g : font.glyphs)
            if (g)
                collectLayerColors(ovGlyph::instance(g->id).d());
    if (unnamed > 0)
        _name_unnamed_glyphs();
    _resolve_duplicate_unicodes(values);

    if (!pendingGuidelines.isEmpty())
        for (PackageMaster& m : masters)
            if (m.guidelines.isEmpty())
                m.guidelines = pendingGuidelines;
    pendingGuidelines.clear();

    QString current = pendingCurrentMaster;
    if (current.isEmpty())
        current = defaultMasterName;
    if (current.isEmpty() && !masters.isEmpty())
        current = masters.front().name;
    if (!current.isEmpty())
        setKeyLayer(current, false);
    pendingCurrentMaster.clear();

    if (!defaultMasterName.isEmpty() && findMasterIndex(defaultMasterName, Qt::CaseSensitive) >= 0) {
        const ovLocation location = masters[findMasterIndex(defaultMasterName, Qt::CaseSensitive)].location;
        for (ovAxis& a : axes) {
            double v = a.designDefault;
            location.hasAxis(a, v);
            a.designDefault = std::min(std::max(v, a.designMinimum), a.designMaximum);
        }
    }
}
