// What feature code is compiled with: the glyph classes gathered from the font's OpenType
// classes, glyph tags and kerning groups, ${name} placeholders filled from the current master's
// variables, named font guidelines and metrics, and the feature tags of compiled layout data.
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/ClassesToFeaData.h"
#include "tessaron/opentype/FeaChecker.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/support/Strings.h"

#include <cmath>
#include <list>
#include <sstream>

namespace {

// Without a model the message is dropped.
void output(const QString& text)
{
    if (ovModel* model = ovModel::instance())
        emit model->signalOutput(text, false);
}

} // namespace

// On a missing name the result is false and value is left untouched, so callers set it beforehand
// or test the result.
bool _parameter_value(const QMap<QString, double>& parameters, const QString& name, double& value)
{
    const auto it = parameters.constFind(name);
    if (it == parameters.constEnd())
        return false;
    value = it.value();
    return true;
}

// The list is cleared first, so a result of 0 always comes with an empty list, whether the font,
// its layout data or the features are missing.
int ovPackage::featuresFromBin(ts::Package* package, std::list<std::string>& tags)
{
    tags.clear();
    if (!package || !package->font)
        return 0;
    const otl::LayoutFea* fea = package->font->getLayoutFeaConst();
    if (!fea)
        return 0;
    fea->features(tags, true);
    return int(tags.size());
}

void ovPackage::getFeaClassesFromClassesPanel(ts::Package* package, ts::ClassesToFeaData& data)
{
    // The options are filled before the font is checked, so a caller without a font still gets the
    // user's preferences.
    data.options.addOpenTypeClasses = ovPreferences::_featuresAddOpenTypeClasses;
    data.options.addKerningClasses = ovPreferences::_featuresAddKerningClasses;
    data.options.addTags = ovPreferences::_featuresAddTags;
    data.options.addVirtualTags = ovPreferences::_featuresAddVirtualTags;
    if (!package || !package->font)
        return;
    // The classes of the feature code replace the whole list, so this must come before the
    // gathered ones are added to it.
    if (const otl::LayoutFea* fea = package->font->getLayoutFeaConst())
        data.allClasses.classes = fea->classes;
    data.allClasses.kernFeatureClasses.clear();

    ts::FeaClasses gathered;
    const ovPackage font(package);
    // Tag classes and the current master's kerning groups are collected in a separate set, so that
    // the name check below runs on them alone and not on the classes taken from the feature code.
    font.getTagsClasses(true, true, gathered);
    if (PackageImpl* p = packageImplOf(font))
        for (const ts::KerningGlyphGroup& g : p->currentMaster().kerning.groups) {
            gathered.addGroup(g.name(), g.glyphs(), ts::FeaClassFromKerning);
        }
    if (!gathered.classes.empty()) {
        // Wrong glyph names are removed before the merge, because afterwards these classes can no
        // longer be told apart from the rest of the list.
        otl::FeaChecker::deleteWrongFeaGlyphNames(gathered, true, "[PREPROCESSING WARNING] ");
        for (const ts::FeaClass& c : gathered.classes)
            data.allClasses.addGroup(c.name(), c.glyphList, c.type);
    }
    // Comes last, since the selection is made from allClasses and has to see the merged groups.
    data.classesToDump.classes.clear();
    data.getSelectedClassesFromAllClasses(data.classesToDump);
}

// Adds the current master's numbers under the names that placeholders use. Entries already in the
// map stay unless a name coincides.
void ovPackage::build_parameters_map(QMap<QString, double>& parameters, const ovPackage& font)
{
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return;
    const PackageMaster& m = p->currentMaster();
    for (const ovObject& v : m.variables) {
        double value = 0;
        // A numeric variable keeps its number as its own "value".
        if (!v.name().isEmpty() && v.getProperty("value", value, 0.0))
            parameters.insert(v.name(), value);
    }
    for (const ovObject& o : m.guidelines) {
        // Only named custom font guidelines count; zones and measurement guidelines are left out.
        const ovGuideLine g(o);
        if (!g.isValid() || g.style() != gsCustomFontGuideline || g.name().isEmpty() || g.isZone() ||
            ovGlyphGuideline(o).guideLineCode() == GlyphGuidelineImpl::Measurement)
            continue;
        // A horizontal guideline is worth its y and any other its x: a vertical one named "stem"
        // at x = 120 gives "stem.guide" = 120.
        const QPointF c = g.centerPoint();
        parameters.insert(g.name() + QStringLiteral(".guide"), g.isHorizontal() ? c.y() : c.x());
    }
    // Inserted last, so a variable that happens to be called "ascender.font" gives way to the
    // metric.
    parameters.insert(QStringLiteral("ascender.font"), m.ascender);
    parameters.insert(QStringLiteral("descender.font"), m.descender);
    parameters.insert(QStringLiteral("caps_height.font"), m.capsHeight);
    parameters.insert(QStringLiteral("x_height.font"), m.xHeight);
    parameters.insert(QStringLiteral("line_gap.font"), m.lineGap);
    parameters.insert(QStringLiteral("m.font"), m.measurement);
}

// Replaces the placeholders in place, from left to right. The first unclosed or unknown one is
// reported and ends the work: those before it are already filled, and it and everything after it
// stay as written.
void ovPackage::store_parameters_feature(std::string& text, const QMap<QString, double>& parameters)
{
    size_t at = 0;
    for (;;) {
        const size_t open = text.find("${", at);
        if (open == std::string::npos)
            return;
        const size_t close = text.find('}', open + 2);
        if (close == std::string::npos) {
            output(QStringLiteral("Feature data error: brackets mismatch\n"));
            return;
        }
        // Spaces around the name are dropped and runs inside it become one, so "${ my  name }"
        // looks up "my name".
        const QString name = QString::fromStdString(text.substr(open + 2, close - open - 2)).simplified();
        double value = 0;
        if (!_parameter_value(parameters, name, value)) {
            output(QStringLiteral("Feature data error: missing parameter '%1'\n").arg(name));
            return;
        }
        // Rounds to a whole number with halves going away from zero: 12.5 gives 13 and -12.5 gives
        // -13.
        const double rounded = value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
        const std::string number = ts::__vv(rounded, 0);
        text.replace(open, close - open + 1, number);
        // The search goes on behind the inserted number. In "pos ${kern} x" open is 4 and close is
        // 10, so seven characters are replaced; a number three characters long puts at on 7.
        at = open + number.size();
    }
}

void ovPackage::store_parameters_features(otl::LayoutFea& fea, const QMap<QString, double>& parameters)
{
    // The names are listed before any text is set, so the loop below does not walk a list that it
    // changes. A font without features returns here with its prefix untouched too.
    std::list<std::string> names;
    fea.features(names);
    if (names.empty())
        return;
    std::ostringstream prefix;
    fea.dumpFeaPrefix(prefix, false);
    std::string text = prefix.str();
    store_parameters_feature(text, parameters);
    fea.setPrefixText(text);
    // Each feature is dumped, filled and set back on its own, so an error in one does not keep the
    // placeholders of the next from being filled.
    for (const std::string& name : names) {
        std::ostringstream block;
        fea.dumpFeature(name, block, false);
        std::string code = block.str();
        store_parameters_feature(code, parameters);
        fea.setFeatureText(name, code);
    }
}

void ovPackage::updateFeatures(ts::Package*) {}
