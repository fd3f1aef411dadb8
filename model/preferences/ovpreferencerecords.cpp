// Persistence of the guide, hinting-view and feature-import records.
#include "model/preferences/ovpreferencerecords.h"

#include "tessaron/core/Options.h"

#include <QSettings>

#include <memory>

namespace {

// The records write into the caller's settings object, or into a fresh default one that
// commits when it goes out of scope.
struct Target {
    explicit Target(QSettings* given)
    {
        // Only a missing argument creates an object here. A given one stays the caller's, who must
        // keep it alive as long as this Target.
        if (!given)
            own = std::make_unique<QSettings>();
        settings = given ? given : own.get();
    }
    // Stays null when the caller passed an object, so the destructor then leaves the caller's
    // settings alone.
    std::unique_ptr<QSettings> own;
    QSettings* settings;
};

} // namespace

// Must run before store or load, because the name is part of the settings key and the opacity set
// here is what load falls back on.
void ovGuidePreferences::init(const QString& n, const QPen& p, const QColor& c, double o)
{
    name = n;
    pen = p;
    color = c;
    opacity = o;
}

QString ovGuidePreferences::key() const
{
    // The name "font" gives "guide.font.opacity". A different name would no longer find the
    // opacity saved under the old one.
    return QStringLiteral("guide.%1.opacity").arg(name);
}

void ovGuidePreferences::store(QSettings* settings) const
{
    Target t(settings);
    t.settings->setValue(key(), opacity);
}

void ovGuidePreferences::load(const QSettings& settings)
{
    // The present opacity is the default, so a missing key changes nothing.
    opacity = settings.value(key(), opacity).toDouble();
}

void ovTthView::init()
{
    *this = ovTthView();
}

// Each key must be spelled as in load, which would otherwise silently keep the present value.
void ovTthView::store(QSettings* settings) const
{
    Target t(settings);
    QSettings& s = *t.settings;
    s.setValue(QStringLiteral("tth.draw_image"), drawImage);
    s.setValue(QStringLiteral("tth.draw_result"), drawResult);
    s.setValue(QStringLiteral("tth.draw_centers"), drawCenters);
    s.setValue(QStringLiteral("tth.draw_grid"), drawGrid);
    s.setValue(QStringLiteral("tth.draw_off"), drawOff);
    s.setValue(QStringLiteral("tth.draw_delta_pixels"), drawDeltaPixels);
    s.setValue(QStringLiteral("tth.waterfall_zoom"), waterfallZoom);
}

// Each field serves as its own default, so a key that is missing leaves it alone. Call init first
// to get the built-in values rather than those of an earlier load.
void ovTthView::load(const QSettings& s)
{
    drawImage = s.value(QStringLiteral("tth.draw_image"), drawImage).toBool();
    drawResult = s.value(QStringLiteral("tth.draw_result"), drawResult).toBool();
    drawCenters = s.value(QStringLiteral("tth.draw_centers"), drawCenters).toBool();
    drawGrid = s.value(QStringLiteral("tth.draw_grid"), drawGrid).toBool();
    drawOff = s.value(QStringLiteral("tth.draw_off"), drawOff).toBool();
    drawDeltaPixels = s.value(QStringLiteral("tth.draw_delta_pixels"), drawDeltaPixels).toBool();
    // A stored text that is not a number reads as 0, not as the present zoom.
    waterfallZoom = s.value(QStringLiteral("tth.waterfall_zoom"), waterfallZoom).toInt();
}

void ovFeaturesImport::init()
{
    *this = ovFeaturesImport();
}

// The four pass fields, value1 and value2 are not written; they last only as long as the object.
void ovFeaturesImport::store(QSettings* settings) const
{
    Target t(settings);
    QSettings& s = *t.settings;
    s.setValue(QStringLiteral("fea_import.verbose"), verbose);
    s.setValue(QStringLiteral("fea_import.inlineLookups"), inlineLookups);
    s.setValue(QStringLiteral("fea_import.simplify_substitution_rules"), simplifySubstitutionRules);
    s.setValue(QStringLiteral("fea_import.namedCoveragesLengthThreshold"), namedCoveragesLengthThreshold);
    s.setValue(QStringLiteral("fea_import.noNamedOTClasses"), noNamedOTClasses);
    s.setValue(QStringLiteral("fea_import.moveOTClassesToPanel"), moveOTClassesToPanel);
}

// Fields that store leaves out are not touched here either, so values taken over by fromOptions
// survive a load. Only init puts them back to their defaults.
void ovFeaturesImport::load(const QSettings& s)
{
    verbose = s.value(QStringLiteral("fea_import.verbose"), verbose).toBool();
    inlineLookups = s.value(QStringLiteral("fea_import.inlineLookups"), inlineLookups).toBool();
    simplifySubstitutionRules =
        s.value(QStringLiteral("fea_import.simplify_substitution_rules"), simplifySubstitutionRules).toBool();
    namedCoveragesLengthThreshold =
        s.value(QStringLiteral("fea_import.namedCoveragesLengthThreshold"), namedCoveragesLengthThreshold).toInt();
    noNamedOTClasses = s.value(QStringLiteral("fea_import.noNamedOTClasses"), noNamedOTClasses).toBool();
    moveOTClassesToPanel = s.value(QStringLiteral("fea_import.moveOTClassesToPanel"), moveOTClassesToPanel).toBool();
}

// The untyped pointer is cast unchecked, so the caller must pass exactly this option record. Every
// field is copied, persisted or not.
void ovFeaturesImport::toOptions(void* target) const
{
    if (!target)
        return;
    auto& o = *static_cast<ts::Options::OTExportFeaFile*>(target);
    o.verbose = verbose;
    o.write_prefix = pass1;
    o.write_classes = pass2;
    o.write_body = pass3;
    o.inlineLookups = inlineLookups;
    o.simplify_substitution_rules = simplifySubstitutionRules;
    o.doWriteGDEF = pass4;
    o.noNamedOTClasses = noNamedOTClasses;
    o.moveOTClassesToPanel = moveOTClassesToPanel;
    // The threshold travels in value0, so the default 8 arrives there. fromOptions reads it back
    // from the same place.
    o.value0 = namedCoveragesLengthThreshold;
    o.value1 = value1;
    o.value2 = value2;
}

// Mirror of toOptions: a field added to one must be added to the other, or a round trip loses it.
// Nothing is saved until store is called.
void ovFeaturesImport::fromOptions(const void* source)
{
    if (!source)
        return;
    const auto& o = *static_cast<const ts::Options::OTExportFeaFile*>(source);
    verbose = o.verbose;
    pass1 = o.write_prefix;
    pass2 = o.write_classes;
    pass3 = o.write_body;
    inlineLookups = o.inlineLookups;
    simplifySubstitutionRules = o.simplify_substitution_rules;
    pass4 = o.doWriteGDEF;
    noNamedOTClasses = o.noNamedOTClasses;
    moveOTClassesToPanel = o.moveOTClassesToPanel;
    namedCoveragesLengthThreshold = o.value0;
    value1 = o.value1;
    value2 = o.value2;
}
