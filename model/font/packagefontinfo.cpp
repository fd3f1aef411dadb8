// Font-wide values into font data before the font-data library exports, builds instances or
// measures: names, flags, coding and metrics of the current master, and outline data of every glyph.
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

namespace {

// The size is passed explicitly, so a zero character inside the text does not cut the result
// short; "é" gives a string of two bytes.
std::string utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// The default applies when the key is missing; a stored value is converted by QVariant, so a
// stored "false" or "0" overrides a default of true.
bool otherBool(const PackageMaster& m, const char* key, bool def)
{
    auto it = m.otherData.find(QLatin1String(key));
    return it == m.otherData.end() ? def : it->toBool();
}

} // namespace

// A missing key is erased from the target instead of skipped, so a number left by an earlier
// master or export cannot survive the switch to a master without it.
void ovPackage::_set_dict_value(const char* key, const QMap<QString, QVariant>& source,
                                std::map<std::string, double>& target)
{
    auto it = source.find(QLatin1String(key));
    if (it == source.end())
        target.erase(key);
    else
        target[key] = it->toDouble();
}

// The target may be the font's own package, as when prepareTessaronData calls this, or a separate
// one. Hence the pointer comparisons below: what the master does not hold is copied from the own
// package, and the copying is skipped when source and target are the same object.
void ovPackage::store_font_info(ts::Package* target) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !target || !target->style || !target->font || p->masters.isEmpty())
        return;
    const PackageMaster& m = p->currentMaster();
    ts::Package* own = p->package;
    ts::Style& style = *target->style;
    ts::Font& font = *target->font;
    const ts::Style* ownStyle = own ? own->style : nullptr;
    const ts::Font* ownFont = own ? own->font : nullptr;

    if (ownStyle && ownStyle != &style) {
        style.coding = ownStyle->coding;
        style.flags = ownStyle->flags;
    }
    // These three come after the copy of all flags above, which would otherwise overwrite the
    // master's values.
    style.flags.bold = m.bold;
    style.flags.italic = m.italic;
    style.flags.monospaced = m.monospaced;
    if (ownFont && ownFont != &font)
        font.created = ownFont->created;
    // A setting other than exactly 1 is stored as 0.
    style.values["__round_coordinates"] = p->roundCoordinates == 1 ? 1 : 0;

    ts::Style::Names& names = style.names;
    if (ownStyle && ownStyle != &style)
        names.dict = ownStyle->names.dict;
    // With a list of another length the entry keeps what the copied or existing dict already held.
    if (m.panose.size() == 10)
        names.dict["panose"] = utf8(panose_encode(m.panose));
    names.tfn = utf8(tfn());
    names.tsn = utf8(m.tsn);
    names.sgn = utf8(m.sgn);
    names.ffn = utf8(m.ffn);
    names.psn = utf8(m.psn);
    names.sln = m.bold && m.italic ? "Bold Italic" : m.bold ? "Bold" : m.italic ? "Italic" : "Regular";
    names.slope = utf8(m.slopeName);
    names.weight = utf8(m.weightName);
    names.width = utf8(m.widthName);
    names.other = utf8(m.otherName);
    if (ownStyle && ownStyle != &style) {
        names.version = ownStyle->names.version;
        names.versionMajor = ownStyle->names.versionMajor;
        names.versionMinor = ownStyle->names.versionMinor;
    }
    names.dict["note"] = utf8(m.note);
    names.mrn.clear();

    ts::Style::Metrics& metrics = style.metrics;
    const bool hasData = own != nullptr;
    const double upm = hasData && ownStyle ? ownStyle->metrics.upm : 1000;
    metrics.upm = upm;
    metrics.ascender = m.ascender;
    metrics.descender = m.descender;
    metrics.lineGap = m.lineGap;
    // The fallback line gap is a quarter of the em: 250 for 1000 units, 512 for 2048. It serves
    // the two safe-zone values below and is not written to lineGap, which stays 0.
    const double gap = m.lineGap != 0 ? m.lineGap : (hasData ? upm / 4 : 250);
    metrics.safeTop = m.safeTop != 0 ? m.safeTop : m.ascender + gap;
    // The descender is normally negative, so subtracting it adds its depth: gap 250 and descender
    // -250 give 500. A positive descender of 300 would give -50, which is held at 0.
    if (m.safeBottom != 0)
        metrics.safeBottom = m.safeBottom;
    else
        metrics.safeBottom = gap - m.descender > 0 ? gap - m.descender : 0;
    metrics.capsHeight = m.capsHeight;
    metrics.xHeight = m.xHeight;
    metrics.width = m.width;
    metrics.weight = m.weight;
    metrics.italicAngle = m.italicAngle;
    metrics.caretOffset = m.caretOffset;
    metrics.underlinePosition = m.underlinePosition;
    metrics.underlineThickness = m.underlineThickness;
    metrics.curveTension = m.curveTension;
    metrics.measurementLine = m.measurement;

    // Cleared first, so that entries the master no longer has do not linger in the target.
    style.lib.clear();
    for (auto it = m.lib.begin(); it != m.lib.end(); ++it)
        style.lib[utf8(it.key())] = utf8(it.value().toString());

    // This must follow the copy of the dict from the own style, which could bring these four keys
    // back.
    for (const char* key : {"pref_family", "pref_subfamily", "wws_family", "wws_subfamily"})
        names.dict.erase(key);

    // Reset before filling, so a master without a valid mask leaves an empty layer and not the
    // previous master's mask.
    font.master = ts::Layer();
    if (m.mask.isValid())
        m.mask.fillTsData(&font.master, 16);

    style.flags.named["hhea_use_custom"] = otherBool(m, "hhea_use_custom", false);
    style.flags.named["OS2UseTypoMetrics"] = otherBool(m, "OS2UseTypoMetrics", true);
    for (const char* key : {"hhea_line_gap", "hhea_ascender", "hhea_descender", "subscript_x_size", "subscript_y_size",
                            "subscript_x_offset", "subscript_y_offset", "superscript_x_size", "superscript_y_size",
                            "superscript_x_offset", "superscript_y_offset", "strikeout_size", "strikeout_position",
                            "OpticalLeft", "OpticalRight"})
        _set_dict_value(key, m.otherData, metrics.dict);
    const QMap<int, QString>& measureNames = PackageImpl::_measure_keys();
    for (int id = 0; id < 32; ++id) {
        auto it = m.measures.find(id);
        if (it != m.measures.end())
            metrics.dict["MEASURE_" + utf8(measureNames.value(id))] = *it;
    }
    // Comes last because names and dict entries are still being changed up to here.
    names.syncDict();
}

// Glyphs without an application glyph are skipped and keep the font data they already have; the
// others get a newly built record and advance width.
void ovPackage::prepareTessaronData(bool withHinting) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->font)
        return;
    (void)withHinting; // compiled TrueType programs come with the layer's hinting commands
    store_font_info(p->package);
    for (ts::Glyph* g : p->package->font->glyphs) {
        if (!g || !ovGlyph::hasInstance(g->id))
            continue;
        ovGlyph app = ovGlyph::instance(g->id);
        if (!app.isValid())
            continue;
        // Allocated after the checks above, so a skipped glyph leaves no record behind.
        auto* record = new ts::TessaronData;
        record->init();
        // Completing the glyph has to come before fillTsData, which reads its layers.
        app.ensureComplete(true);
        app.fillTsData(record, 0x37);
        g->setAdvanceWidth(app.advanceWidth(QString()), std::string());
        // The glyph takes over the reference of the new record.
        g->setData(record);
    }
}
