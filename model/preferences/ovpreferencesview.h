// A view option set: for each of the canvas's view options, the editing modes in which it is
// shown, locked and snapped to, in a normal and an alternative lane.
#pragma once

#include <QString>

#include <cstdint>

// Holds three arrays of bit masks, indexed by option. In each mask the Mode bits of the normal
// lane lie in the low byte and the same bits shifted left by 8 form the alternative lane. The
// values are the set's own, but show also reads process-wide flags of ovPreferences, so its answer
// can change while the set does not.
class ovPreferencesView {
public:
    // The numbers index both the mask arrays and the name table in the source file, so a new
    // option needs its row at the same position.
    enum Option {
        ViewGlyphGuides = 0,
        ViewFontGuides,
        ViewShapeGuides,
        ViewGlyphMetrics,
        ViewFontMetrics,
        ViewAnchors,
        ViewPins,
        ViewAnchorGroups,
        ViewKerningGroups,
        ViewHints,
        ViewZones,
        ViewGrid,
        ViewShapeFrame,
        ViewShapeConnection,
        ViewNodeLinks,
        ViewShapeLinks,
        ViewGlobalMask,
        ViewLocalMask,
        ViewCurvature,
        ViewScrutel,
        ViewTapeLine,
        ViewTunni,
        // Set explicitly to step over 22, which has a table row but no enumerator.
        ViewNodes = 23,
        ViewHandles,
        ViewMeasurement,
        ViewMetricsTable,
        ViewRulers,
        ViewFilledPreview,
        ViewBackground,
        ViewHintShadows,
        ViewContourDirection,
        ViewCoordinates,
        ViewMasterLinks,
        ViewString,
        ViewCounters,
        ViewGroups,
        ViewGlyphBar,
        ViewSelectionFrame,
        ViewThickness,
        ViewStickers,
        ViewInactiveGlyphs,
        // Sizes the arrays and the table. It does not follow from the entry before it, 41: indices
        // 42 to 46 belong to the measuring options, which are named only in the source file.
        ViewCount = 47
    };
    // Each mode but preview is a single bit, so modes can be added up: 3 means outline and
    // metrics. Preview is 0 and matches no mask.
    enum Mode { ViewModePreview = 0, ViewModeOutline = 1, ViewModeMetrics = 2, ViewModeKerning = 4, ViewModeText = 8 };

    // Starts from the defaults, since the arrays have no initialisers and would otherwise hold
    // indeterminate values.
    ovPreferencesView() { init(); }

    void init();
    void clear();

    void setShow(bool on, int index, int bits);
    void setLock(bool on, int index, int bits);
    void setSnap(bool on, int index, int bits);
    // Unless stored is true, the displays that the measuring guideline tool forces apply.
    bool show(int index, int mode, bool stored = false) const;
    bool lock(int index, int mode) const;
    bool snap(int index, int mode) const;
    unsigned showValue(int index) const;
    unsigned lockValue(int index) const;
    unsigned snapValue(int index) const;
    void setShowValue(int value, int index);
    void setLockValue(int value, int index);
    void setSnapValue(int value, int index);

    static QString name(int index);
    static QString shortName(int index);
    static int code(const QString& shortName);

    QString store() const;
    void load(const QString& text);
    static int decode(const QString& entry, int& value);

    bool operator==(const ovPreferencesView& o) const;
    bool operator!=(const ovPreferencesView& o) const { return !(*this == o); }

private:
    // Every index a caller passes goes through this test before it reaches an array.
    static bool valid(int index) { return index >= 0 && index < ViewCount; }
    uint32_t _show[ViewCount];
    uint32_t _lock[ViewCount];
    uint32_t _snap[ViewCount];
};
