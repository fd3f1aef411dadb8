// Small preference records that persist themselves: guide pens, the TrueType hinting view's
// drawing switches and the feature-code import options.
#pragma once

#include <QColor>
#include <QPen>
#include <QString>

class QSettings;

// One kind of guide line: its pen, second colour and opacity. Only the opacity is persisted;
// pen and colour always come from the store's defaults.
class ovGuidePreferences {
public:
    QPen pen;
    QColor color;
    double opacity = 1.0;
    QString name;

    void init(const QString& name, const QPen& pen, const QColor& color, double opacity);
    // Without a settings object the key goes straight to the default settings store.
    void store(QSettings* settings = nullptr) const;
    void load(const QSettings& settings);
    QString key() const;
};

// Drawing switches of the TrueType hinting canvas item.
class ovTthView {
public:
    bool drawImage = true;
    bool drawResult = true;
    bool drawCenters = false;
    bool drawGrid = false;
    bool drawOff = false;
    bool drawDeltaPixels = true;
    int waterfallZoom = 1;

    void init();
    void store(QSettings* settings = nullptr) const;
    void load(const QSettings& settings);
};

// Feature-code import options. Six are persisted; the pass-through fields travel unchanged to
// the font library's option record and back.
class ovFeaturesImport {
public:
    bool verbose = true;
    bool pass1 = true;
    bool pass2 = true;
    bool pass3 = true;
    bool inlineLookups = true;
    bool simplifySubstitutionRules = false;
    bool pass4 = false;
    bool noNamedOTClasses = false;
    bool moveOTClassesToPanel = true;
    int namedCoveragesLengthThreshold = 8;
    int value1 = 2;
    int value2 = 5;

    void init();
    void store(QSettings* settings = nullptr) const;
    void load(const QSettings& settings);
    // target and source point to a ts::Options::OTExportFeaFile; null does nothing.
    void toOptions(void* target) const;
    void fromOptions(const void* source);
};
