// Handle types that the notices and the hub's signals carry. They are declared here, empty, until
// the issues of their subsystems fill them; each is an object handle so that "empty" means what
// it will mean then.
#pragma once

#include "model/object/ovcommand.h"
#include "model/shapes/ovguideline.h"
#include "model/variations/ovlocation.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovnodeinfo.h"
#include "model/object/ovobject.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/layer/ovshapeinfo.h"
#include "model/shapes/penparameters.h"

#include "tessaron/variation/layout_kerning.h"

#include <QSet>

namespace ts {
struct GID;
class ttInterpreter;
} // namespace ts

#define OV_EMPTY_HANDLE(Name)                                                                      \
    class Name : public ovObject {                                                                 \
    public:                                                                                        \
        Name() = default;                                                                          \
        explicit Name(const ovObject& o) : ovObject(o) {}                                          \
    };


OV_EMPTY_HANDLE(ovTextBlock)
OV_EMPTY_HANDLE(ovPaper)
// Workspace and tool handles belong to the application layer; the model names them only through
// these declarations.
OV_EMPTY_HANDLE(ovWorkspace)
OV_EMPTY_HANDLE(ovBasicTool)
OV_EMPTY_HANDLE(ovAbstractEditor)

#undef OV_EMPTY_HANDLE


class ovGlyphInfo : public ovObject {
public:
    ovGlyphInfo() = default;
    explicit ovGlyphInfo(const ovObject& o) : ovObject(o) {}
    // Re-binds to the current font-data glyph; nothing to re-bind yet.
    void fixTsGlyph() {}
    bool isEmpty() const { return !isLive(); }
};

struct TransformFrame {};
struct TransformFrameControls {};
struct PowerStrokePointsData {};
class ICommandCreator {
public:
    virtual ~ICommandCreator() = default;
    // A new command for the glyph.
    virtual ovCommand createCommand(const ovObject& glyph) = 0;
};
// The kind of a history step, stored with its record.
enum HistoryModel : int {
    HistoryModelObject = 0,   // one object that is not a font
    HistoryModelObjects = 1,  // an ordinary edit of objects, or a command without font-wide target
    HistoryModelFont = 3,     // font-wide: a font, its kerning, features or commands
    HistoryModelActionGlyphs = 4, // an action over a font and its glyphs
    HistoryModelMetrics = 5,
    HistoryModelSelection = 6 // the canvas's stored selection; no content changed
};
class tsSymbolList {};
class PaintBrush {};

// The glyph, its layers and elements are full objects of their own.
#include "model/glyph/ovglyph.h"
