// New masters and instance fonts at a design location: every glyph blended from its masters, the
// font-wide metric values interpolated over the fonts' masters.
#include "model/variations/variations.h"

#include "model/variations/ak.h"
#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/variation/mutator.h"

#include <QMap>
#include <QPointF>

#include <memory>

namespace {

constexpr int metricCodes[] = {9, 10, 7}; // left side-bearing, right side-bearing, advance width

// Per metric code, 1 with the text when every master layer of the glyph has the same expression,
// -1 when they differ.
struct MetricStates {
    // State 0 means that no master layer has been seen yet. An empty expression counts as a value
    // too, so a layer without one next to a layer with "=50" makes the metric differ.
    QMap<int, int> state{{9, 0}, {10, 0}, {7, 0}};
    QMap<int, QString> text;

    void collect(const ovGlyph& glyph)
    {
        if (const QList<ovLayer>* layers = glyph.layers(true))
            for (const ovLayer& l : *layers) {
                if (!l.isValid() || !l.isMasterLayer(true, true))
                    continue;
                for (int code : metricCodes) {
                    const QString e = l.getMetricCode(code);
                    // The first master layer sets the text and later ones are compared with it.
                    // Once the state is -1 neither branch applies, so a difference is final: "=A",
                    // "=A", "=B" ends at -1.
                    if (state[code] == 0) {
                        state[code] = 1;
                        text[code] = e;
                    } else if (state[code] == 1 && e != text[code]) {
                        state[code] = -1;
                    }
                }
            }
    }
    // Writes only expressions that are common to the master layers and not empty; otherwise the
    // layer keeps what it has.
    void apply(const ovLayer& layer) const
    {
        for (int code : metricCodes)
            if (state.value(code) == 1 && !text.value(code).isEmpty())
                layer.setMetricCode(code, text.value(code));
    }
};

// The font's metric values 1 to 28 interpolated over its masters at the location; masters named
// with "#" are previews, never sources. False without two such masters.
bool blendMetricValues(const ovPackage& font, const ovLocation& location, QMap<int, double>& values)
{
    const QStringList names = font.masters(true);
    // Metric values are read from the font's current master, so the loop has to switch masters.
    // The current one is remembered here and set again before either return.
    const QString current = font.master();
    const QList<ovAxis>* axes = font.axes();
    AK keys;
    if (axes)
        keys.collect_axes(*axes);
    QList<QPair<mutatorNS::Location, QMap<int, double>>> sources;
    for (const QString& name : names) {
        if (name.contains(QLatin1Char('#')))
            continue;
        const ovLocation* at = font.location(name);
        if (!at)
            continue;
        font.setMaster(name, false);
        QMap<int, double> v;
        for (int i = 1; i <= 28; ++i)
            v.insert(i, font.getMetricsValue(i));
        mutatorNS::Location l;
        keys.instance2location(*at, l, true);
        sources.append({l, v});
    }
    font.setMaster(current, false);
    // `values` is left untouched in this case, and createPackageInstance then keeps the metrics of
    // the duplicated master.
    if (sources.size() < 2)
        return false;
    mutatorNS::Location target;
    keys.instance2location(location, target, true);
    for (int i = 1; i <= 28; ++i) {
        // Each of the 28 values gets a mutator of its own over the same sources, with the number
        // carried in x.
        std::vector<mutatorNS::InputData<QPointF>> inputs;
        for (const auto& s : sources) {
            mutatorNS::InputData<QPointF> in;
            in.location = s.first;
            in.value = mutatorNS::MathObject<QPointF>(QPointF(s.second.value(i), 0));
            inputs.push_back(in);
        }
        mutatorNS::Mutator<QPointF> model;
        mutatorNS::buildMutator(inputs, model);
        values.insert(i, model.makeInstance(target).x());
    }
    return true;
}

} // namespace

// Blends the glyph in a scratch glyph and puts its body layer into the layer called `name`,
// reusing an existing one. If the blend gives no body layer, a copy of the fallback master's layer
// is tried. `masterGlyph` is read only with useMasterGlyph; otherwise the masters are gathered
// here.
bool Variations::addInstanceLayer(const QList<ovPackage>& fonts, const ovLocation& location, const ovGlyph& glyph,
                                  const QString& name, const MasterGlyph* masterGlyph, bool useMasterGlyph,
                                  const QString& fallbackMaster)
{
    if (!glyph.isValid())
        return false;
    MetricStates states;
    states.collect(glyph);
    MasterGlyph gathered;
    bool namesMatch = true;
    if (!useMasterGlyph) {
        prepareMaster(&gathered, glyph.name(), fonts, false, 2, true);
        // Shape names match when each occurs exactly once per master. With 3 masters, a name
        // counted 2 times is absent from at least one of them, and one counted 6 times is
        // repeated; both turn namesMatch off.
        QMap<std::string, int> counts;
        for (const Master& m : gathered.masters)
            for (const ts::Shape& s : m.layer.shapes)
                ++counts[s.name];
        for (int c : counts)
            if (c != gathered.masters.size())
                namesMatch = false;
        // The masters are gathered again without full content. namesMatch stays false and is
        // passed on to assignTsLayer.
        if (!namesMatch)
            prepareMaster(&gathered, glyph.name(), fonts, false, 2, false);
    }
    const MasterGlyph* source = useMasterGlyph ? masterGlyph : &gathered;
    ts::Glyph blended(glyph.name().toStdString());
    blendGlyph(location, source, &blended);
    ts::Layer* body = blended.tsData() ? blended.tsData()->bodyLayer() : nullptr;
    if (body) {
        ovLayer layer = glyph.findLayer(name, Qt::CaseSensitive);
        // Has to be noted before `layer` is replaced below. Only a new layer is named, hidden,
        // given the common metric expressions and added to the glyph.
        const bool created = !layer.isValid();
        if (created) {
            layer = ovLayer::createInstance();
            layer.setGlyph(glyph);
        }
        body->name = name.toStdString();
        layer.assignTsLayer(body, true, true, true, true, false, namesMatch, nullptr);
        layer.setAdvanceWidth(blended.advanceWidth);
        if (created) {
            layer.setName(name);
            layer.setVisible(false);
            states.apply(layer);
            glyph.addLayer(layer, false, false, true);
        }
        if (ts::Glyph* g = glyph.tsGlyphPtr())
            g->killData(ts::dtTessaron);
        return true;
    }
    // From here on there is no blended body layer. The copy comes from the first font of the list
    // and never replaces a layer that already has this name.
    if (fallbackMaster.isEmpty() || fonts.isEmpty())
        return false;
    if (glyph.findLayer(name, Qt::CaseSensitive).isValid())
        return false;
    const ovGlyph original = fonts.first().findName(glyph.name(), false);
    if (!original.isValid())
        return false;
    const ovLayer from = original.findLayer(fallbackMaster, Qt::CaseSensitive);
    if (!from.isValid())
        return false;
    // The clone is what gets renamed and hidden, so the fallback master's own layer keeps its
    // name.
    const ovLayer copy = from.cloneCustom(0xffffffffu);
    if (!copy.isValid())
        return false;
    copy.setName(name);
    copy.setVisible(false);
    glyph.addLayer(copy, false, false, true);
    return true;
}

// Adds a master to `font`, gives it the interpolated metric values and then a blended layer in
// each glyph. The new master is still the current one on return.
bool Variations::createPackageInstance(const QList<ovPackage>& fonts, ovPackage& font, const ovLocation& location,
                                       bool hashName, QString& name)
{
    if (!font.isValid())
        return false;
    if (name.isEmpty()) {
        const QList<ovAxis>* axes = font.axes();
        name = ovAxis::locationName(axes ? *axes : QList<ovAxis>(), location).remove(QLatin1Char(' '));
    }
    // The same mark makes blendMetricValues pass over this master when it later collects its
    // sources.
    if (hashName)
        name.prepend(QLatin1Char('#'));
    // Read before the new master becomes current; addInstanceLayer copies from this master where a
    // glyph cannot be blended.
    const QString fallback = font.master();
    int key = ovPackage::keyPackageIndex(fonts);
    if (key < 0)
        key = 0;
    QMap<int, double> values;
    // Done before addMaster, so that the new master cannot become one of its own sources when
    // `font` is also the key font.
    const bool blended = !fonts.isEmpty() && blendMetricValues(fonts[key], location, values);

    AddMasterOptions options;
    options.duplicateMaster = true; // the current master's values stand where no blend replaces them
    options.copyKerning = true;
    // The name the font gives back may differ from the one asked for, and it is the one the glyph
    // layers must use.
    name = font.addMaster(name, ovPackage(), QString(), options, &location, nullptr);
    font.setMaster(name, false);
    if (blended)
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            font.setMetricsValue(it.value(), it.key());

    // Cleared first, so that an earlier stop does not end this run. The flag is checked after each
    // glyph: stopping keeps the layers made so far, and the result is still true.
    _stop = false;
    ts::Package* package = font.tsPackage();
    if (!package || !package->font)
        return true;
    // The loop walks a copy of the glyph list, so it does not depend on the font's own container
    // while glyphs are being changed.
    const std::vector<ts::Glyph*> glyphs(package->font->glyphs.begin(), package->font->glyphs.end());
    for (ts::Glyph* g : glyphs) {
        if (!g)
            continue;
        ovGlyph glyph(g, package);
        if (!glyph.isValid())
            continue;
        glyph.ensureComplete(true);
        // The result is not used: a glyph that can be neither blended nor copied goes without the
        // layer, and the others continue.
        addInstanceLayer(fonts, location, glyph, name, nullptr, false, fallback);
        if (_stop)
            break;
    }
    return true;
}

ts::Package* Variations::createInstancePackage(const QList<ovPackage>& fonts, const ovLocation& location,
                                               bool retryWithLightContent)
{
    // Unlike in createPackageInstance, a missing key font is not replaced by the first one; the
    // result is null.
    const int key = ovPackage::keyPackageIndex(fonts);
    if (fonts.isEmpty() || key < 0)
        return nullptr;
    const ovPackage& keyFont = fonts[key];
    ts::Package* source = keyFont.tsPackage();
    if (!source || !source->font)
        return nullptr;
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    keyFont.store_font_info(package.get());
    // The contents are assigned, so the new font has a layout object of its own, separate from the
    // source font's.
    if (const otl::LayoutFea* fea = source->font->getLayoutFeaConst())
        if (otl::LayoutFea* target = package->font->getLayoutFea())
            *target = *fea;

    for (ts::Glyph* g : source->font->glyphs) {
        if (!g)
            continue;
        const ovGlyph handle(g, source);
        // The expressions are collected from the source glyph, because the blend itself can only
        // give plain numbers.
        MetricStates states;
        if (handle.isValid())
            states.collect(handle);
        const QString name = QString::fromStdString(g->name);
        MasterGlyph masterGlyph;
        prepareMaster(&masterGlyph, name, fonts, false, 2, true);
        // If the second attempt is not compatible either, blendGlyph adds the masters' wireframe
        // layers instead of an outline.
        if (!masterGlyph.compatible && retryWithLightContent)
            prepareMaster(&masterGlyph, name, fonts, false, 2, false);
        auto* glyph = new ts::Glyph(g->name);
        glyph->unicodes = g->unicodes;
        glyph->mark = handle.isValid() ? handle.tsGlyphPtr()->mark : g->mark;
        glyph->tags = g->tags;
        glyph->flags = g->flags;
        // Stands for glyphs that cannot be blended, since blendGlyph sets the advance only for
        // compatible ones.
        glyph->advanceWidth = g->advanceWidth;
        package->font->addGlyph(glyph);
        blendGlyph(location, &masterGlyph, glyph);
        if (ts::TessaronData* data = glyph->tsData())
            if (ts::Layer* body = data->bodyLayer()) {
                // Has to follow blendGlyph, which replaces the layers. An expression shared by the
                // source's master layers goes over the number the blend may have written.
                for (int code : metricCodes)
                    if (states.state.value(code) == 1 && !states.text.value(code).isEmpty()) {
                        std::string& field = code == 9 ? body->metricsLeft
                                             : code == 10 ? body->metricsRight
                                                          : body->metricsWidth;
                        field = states.text.value(code).toStdString();
                    }
            }
    }
    package->font->rebuildMaps();
    // Ownership passes to the caller here; until then the smart pointer frees the package on any
    // early exit.
    return package.release();
}
