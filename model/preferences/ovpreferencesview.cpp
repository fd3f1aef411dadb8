// View option sets: masks, the measuring overrides and the text form kept in the settings store.
#include "model/preferences/ovpreferencesview.h"

#include "model/preferences/ovpreferences.h"

#include <QStringList>

#include <algorithm>

namespace {

// One option's name and its default show, lock and snap masks. The name also serves, with its
// spaces removed, as the key in the stored text, so renaming a row makes older entries for it
// unreadable.
struct OptionRow {
    const char* name;
    uint32_t show, lock, snap;
};

// A row's position is the option's index, so the order must match Option and the constants below
// the table. An extra row fails to compile, but a missing one leaves a null name and zero masks at
// the end. Masks are sums of Mode bits: Glyph Metrics has 7 = 1 + 2 + 4, shown in outline, metrics
// and kerning, while Kerning Class has 4, kerning alone. Row 22, "None", fills the index that
// Option skips.
const OptionRow kOptions[ovPreferencesView::ViewCount] = {
    {"Glyph Guides", 1, 0, 1},
    {"Font Guides", 1, 0, 1},
    {"Element Guides", 1, 0, 1},
    {"Glyph Metrics", 7, 0, 0},
    {"Font Metrics", 1, 1, 1},
    {"Anchors", 1, 0, 0},
    {"Pins", 1, 0, 0},
    {"Anchor Cloud", 1, 0, 0},
    {"Kerning Class", 4, 0, 0},
    {"Hints", 0, 0, 1},
    {"Zones", 1, 0, 1},
    {"Grid", 0, 0, 1},
    {"Element Frame", 0, 0, 0},
    {"Element References", 0, 0, 0},
    {"Node Links", 1, 0, 0},
    {"Shape Links", 0, 0, 0},
    {"Global Mask", 1, 0, 1},
    {"Mask", 1, 0, 1},
    {"Curvature", 0, 0, 0},
    {"Scrutel", 0, 0, 0},
    {"Curve Control", 1, 0, 0},
    {"Tunni Lines", 1, 0, 0},
    {"None", 0, 0, 0},
    {"Nodes", 1, 0, 0},
    {"Handles", 1, 0, 0},
    {"Measurement Line", 0, 0, 0},
    {"Metrics Table", 0, 0, 0},
    {"Rulers", 1, 0, 0},
    {"Preview", 0, 0, 0},
    {"Character Placeholders", 1, 0, 0},
    {"Hint Shadows", 0, 0, 0},
    {"Contour Direction", 1, 0, 0},
    {"Coordinates", 0, 0, 0},
    {"Master Relations", 0, 0, 0},
    {"Text Bar", 1, 0, 0},
    {"Counters", 0, 0, 0},
    {"Groups", 0, 0, 0},
    {"Glyphs Bar", 0, 0, 0},
    {"Selection Frame", 1, 0, 0},
    {"Stem Thickness", 0, 0, 0},
    {"Stickers", 1, 0, 0},
    {"Inactive Glyphs", 0, 0, 0},
    {"MeasureStems", 0, 0, 0},
    {"MeasureCounters", 0, 0, 0},
    {"MeasureCorners", 0, 0, 0},
    {"ShowLength", 0, 0, 0},
    {"ShowTension", 0, 0, 0},
};

// Positions of the last five rows of kOptions, which have no Option enumerator. Moving those rows
// means changing these numbers too.
constexpr int kMeasureStems = 42, kMeasureCounters = 43, kMeasureCorners = 44, kShowLength = 45,
              kShowTension = 46;

} // namespace

// The table defaults use the low byte only, so the alternative lane, eight bits higher, starts
// with everything off.
void ovPreferencesView::init()
{
    for (int i = 0; i < ViewCount; ++i) {
        _show[i] = kOptions[i].show;
        _lock[i] = kOptions[i].lock;
        _snap[i] = kOptions[i].snap;
    }
}

void ovPreferencesView::clear()
{
    std::fill(std::begin(_show), std::end(_show), 0u);
    std::fill(std::begin(_lock), std::end(_lock), 0u);
    std::fill(std::begin(_snap), std::end(_snap), 0u);
}

// Several modes can be switched in one call, and bits not named keep their state: mask 7 with bits
// 2 switched off becomes 7 & ~2 = 5.
static void applyBits(uint32_t* masks, bool on, int index, int bits)
{
    if (on)
        masks[index] |= uint32_t(bits);
    else
        masks[index] &= ~uint32_t(bits);
}

// An index out of range is ignored, here and in the other setters, so nothing is written outside
// the arrays.
void ovPreferencesView::setShow(bool on, int index, int bits)
{
    if (valid(index))
        applyBits(_show, on, index, bits);
}

void ovPreferencesView::setLock(bool on, int index, int bits)
{
    if (valid(index))
        applyBits(_lock, on, index, bits);
}

void ovPreferencesView::setSnap(bool on, int index, int bits)
{
    if (valid(index))
        applyBits(_snap, on, index, bits);
}

// Answers from the stored mask unless the measuring tool overrides it. The mode must already be in
// the right lane: with the alternative view on, outline is passed as 1 << 8 = 256.
bool ovPreferencesView::show(int index, int mode, bool stored) const
{
    if (!valid(index))
        return false;
    // Brings an alternative-lane mode back to its plain value, 256 >> 8 = 1, for the outline test
    // alone. The mask lookup at the end uses the unshifted mode, since that is what selects the
    // lane.
    const int m = ovPreferences::_viewAlternative ? (mode >> 8) : mode;
    const bool active = ovPreferences::_meterToolActive, drag = ovPreferences::_meterToolDrag;
    // The overrides work in outline mode only, while the tool is active or dragging. Callers that
    // need the user's own setting pass stored as true to skip them.
    if (!stored && (active || drag) && m == ViewModeOutline) {
        switch (index) {
        case ViewGlyphMetrics:
        case ViewFontMetrics:
        case ViewAnchors:
        case ViewPins:
        case ViewNodes:
        case ViewContourDirection:
        case kShowLength:
        case kShowTension:
            // Forced on whatever the mask says. The mask itself is not changed, so the user's
            // setting is back as soon as the tool stops.
            return true;
        case kMeasureStems:
        case kMeasureCounters:
        case kMeasureCorners:
            // Shown while the tool is active, but hidden for the length of a drag.
            return !drag;
        case ViewCoordinates:
            // This answer is final and the mask is not consulted: during a drag without the active
            // flag, coordinates are hidden even if the user has them on.
            return active && ovPreferences::_editorMeterCoordinates;
        case ViewThickness:
            // A drag hides the thickness display; otherwise the stored mask decides.
            if (drag)
                return false;
            break;
        default:
            break;
        }
    }
    // One common bit is enough when mode combines several. Mode 0, ViewModePreview, has no bit and
    // so gives false.
    return (_show[index] & uint32_t(mode)) != 0;
}

bool ovPreferencesView::lock(int index, int mode) const
{
    return valid(index) && (_lock[index] & uint32_t(mode)) != 0;
}

bool ovPreferencesView::snap(int index, int mode) const
{
    return valid(index) && (_snap[index] & uint32_t(mode)) != 0;
}

// These three return the whole mask with both lanes. The 0 for a bad index looks the same as an
// option that is off in every mode.
unsigned ovPreferencesView::showValue(int index) const { return valid(index) ? _show[index] : 0; }
unsigned ovPreferencesView::lockValue(int index) const { return valid(index) ? _lock[index] : 0; }
unsigned ovPreferencesView::snapValue(int index) const { return valid(index) ? _snap[index] : 0; }

// Replaces the whole mask, both lanes included, where setShow changes only the bits it is given.
void ovPreferencesView::setShowValue(int value, int index)
{
    if (valid(index))
        _show[index] = uint32_t(value);
}

void ovPreferencesView::setLockValue(int value, int index)
{
    if (valid(index))
        _lock[index] = uint32_t(value);
}

void ovPreferencesView::setSnapValue(int value, int index)
{
    if (valid(index))
        _snap[index] = uint32_t(value);
}

QString ovPreferencesView::name(int index)
{
    return valid(index) ? QString::fromLatin1(kOptions[index].name) : QString();
}

// Makes the key for the stored text: "Glyph Guides" becomes "GlyphGuides". store writes it and
// code looks it up, so both must go through here.
QString ovPreferencesView::shortName(int index)
{
    return name(index).remove(QLatin1Char(' '));
}

// The match is exact, including case, and unknown text gives -1.
int ovPreferencesView::code(const QString& text)
{
    for (int i = 0; i < ViewCount; ++i)
        if (shortName(i) == text)
            return i;
    return -1;
}

// Writes one "kind, name, equals sign, hex mask, semicolon" entry per non-zero mask. The defaults
// begin "showGlyphGuides=1;snapGlyphGuides=1;showFontGuides=1;".
QString ovPreferencesView::store() const
{
    QString out;
    auto entry = [&](const char* format, int index, uint32_t mask) {
        // Zero masks can be left out because load clears every mask before it reads the entries.
        if (mask)
            out += QString::fromLatin1(format).arg(shortName(index), QString::number(mask, 16));
    };
    for (int i = 0; i < ViewCount; ++i) {
        entry("show%1=%2;", i, _show[i]);
        entry("lock%1=%2;", i, _lock[i]);
        entry("snap%1=%2;", i, _snap[i]);
    }
    return out;
}

// Returns the option index, or -1 with value left untouched. For "snapZones=101" the equals sign
// is at 9, so the name is the 5 characters from 4, "Zones", index 10; hex 101 is 257, outline in
// both lanes.
int ovPreferencesView::decode(const QString& entry, int& value)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    if (eq < 0)
        return -1;
    // Skips the four-letter kind without checking it; load has already used it to choose the
    // array. A new kind must have four letters too.
    const int index = code(entry.mid(4, eq - 4));
    if (index < 0)
        return -1;
    bool ok = false;
    // A signed 32-bit parse: masks with bit 31 set are written but never read back.
    const int parsed = entry.mid(eq + 1).toInt(&ok, 16);
    if (!ok)
        return -1;
    value = parsed;
    return index;
}

void ovPreferencesView::load(const QString& text)
{
    // Entries absent from the text must end up as 0, not keep what this set held before.
    clear();
    // Empty text gives the table defaults rather than a set with everything off.
    if (text.isEmpty()) {
        init();
        return;
    }
    // The closing semicolon yields an empty last piece, which matches no kind and is skipped.
    for (const QString& piece : text.split(QLatin1Char(';'))) {
        uint32_t* masks = nullptr;
        if (piece.startsWith(QLatin1String("show")))
            masks = _show;
        else if (piece.startsWith(QLatin1String("lock")))
            masks = _lock;
        else if (piece.startsWith(QLatin1String("snap")))
            masks = _snap;
        if (!masks)
            continue;
        int value = 0;
        const int index = decode(piece, value);
        // Entries with an unknown name or a bad number are dropped and the rest still load. If an
        // entry is repeated, the last one wins.
        if (index >= 0)
            masks[index] = uint32_t(value);
    }
}

// Compares the stored masks in both lanes; the measuring tool's state plays no part.
bool ovPreferencesView::operator==(const ovPreferencesView& o) const
{
    return std::equal(std::begin(_show), std::end(_show), o._show) &&
           std::equal(std::begin(_lock), std::end(_lock), o._lock) &&
           std::equal(std::begin(_snap), std::end(_snap), o._snap);
}
