// The decoded objects of a Pennacrafter database: every object of the stream becomes one atom, owned
// by the reader's registry; containers refer to atoms without owning them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pnc {

// Class indices of the class vocabulary.
enum ClassIndex : int {
    cObject = 0, cPncDoc, cMName, cBackgroundFont, cBackgroundCharacter, cMesaPoint, cMesaRect, cMListExt,
    cOutlineFont, cLODict, cOutlineCharacter, cCharHint, cTagDict, cStemHint, cSerifHint, cDiagonalHint,
    cCompPath, cCubicPath, cPncStyle, cClusters, cCluster, cMRealArray, cPSArray, cBlueZone, cGuidesCharacter,
    cPSString, cKerning, cOidArray, cMString, cGuidelines, cBitmapFont, cBitmapCharacter, cCCBitmap, cBitmap,
    cLLDict, cCharCompPath, cXform, cMEItem, cULArray, cTrueType, cClassCount,
    cUnresolved = 0xFFFE
};

// The class names, in class-index order.
const std::vector<std::string>& classNames();
// The tag names, in tag-index order; index `lastTag` stands for every other name.
const std::vector<std::string>& tagNames();
constexpr uint32_t lastTag = 148;
// The tag index of the name, lastTag when the vocabulary lacks it.
uint32_t tagIndex(const std::string& name);

} // namespace pnc

struct pnc_Atom {
    int classIndex = pnc::cUnresolved;
    virtual ~pnc_Atom() = default;
};

struct pnc_List : pnc_Atom {
    std::vector<pnc_Atom*> items; // an item may be null
};

struct pnc_TagDict : pnc_List {
    std::vector<uint32_t> keys;
    std::vector<int32_t> numbers;
    std::vector<uint16_t> kinds;
};

struct pnc_Hints : pnc_List {
    int16_t first = 0;
    int32_t second = 0;
};

struct pnc_MName : pnc_Atom {
    std::string text;
};

struct pnc_LLDict : pnc_Atom {
    std::vector<int32_t> firsts;
    std::vector<int32_t> seconds;
};

struct pnc_MesaPoint : pnc_Atom {
    double x = 0, y = 0;
};

struct pnc_MesaRect : pnc_Atom {
    double values[4] = {0, 0, 0, 0};
    bool set = true;
};

struct pnc_GenericHint : pnc_Atom {
    std::vector<uint16_t> flags;
};

struct pnc_StemHintRecord {
    int32_t first = 0;
    int32_t second = 0;
};

struct pnc_StemHint : pnc_GenericHint {
    std::vector<pnc_StemHintRecord> records;
};

struct pnc_SerifHintRecord {
    int32_t values[4] = {0, 0, 0, 0};
};

struct pnc_SerifHint : pnc_GenericHint {
    std::vector<pnc_SerifHintRecord> records;
};

struct pnc_DiagonalHint : pnc_GenericHint {};

struct pnc_CompPath : pnc_Atom {
    int32_t first = 0, second = 0;
    pnc_Atom* object = nullptr;
};

struct pnc_PathPoint {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t flags = 0;
    uint8_t type = 0;
    uint8_t spare = 0;
};

struct pnc_CubicPath : pnc_Atom {
    int32_t flags = 0, second = 0, third = 0;
    std::vector<pnc_PathPoint> points;
};

struct pnc_Matrix : pnc_Atom {
    uint16_t flags = 0x0490;
    int32_t a = 65536, b = 0, c = 0, d = 65536, e = 0, f = 0;
    // Set once the values have been turned into the converted ones below (flag 0x0800).
    float ca = 1, cb = 0, cc = 0, cd = 1, ce = 0, cf = 0;
};

struct pnc_CharCompPath : pnc_Atom {
    int32_t first = 0, second = 0;
    pnc_Atom* transform = nullptr;
    int32_t character = 0;
};

struct pnc_Xform : pnc_Atom {
    pnc_Matrix first;
    pnc_Matrix second;
};

struct pnc_MEItem : pnc_Atom {
    int32_t first = 0, second = 0, third = 0;
    std::vector<int32_t> values;
};

struct pnc_MRealArray : pnc_Atom {
    std::vector<int32_t> values;
};

struct pnc_Guidelines : pnc_MRealArray {
    int16_t firstCount = 0;
    int16_t secondCount = 0;
};

struct pnc_ULArray : pnc_Atom {
    std::vector<uint32_t> values;
};

struct pnc_BlueZoneRecord {
    int32_t values[3] = {0, 0, 0};
};

struct pnc_BlueZone : pnc_Atom {
    int32_t value = 0;
    std::vector<pnc_BlueZoneRecord> records;
};

struct pnc_Bitmap : pnc_Atom {
    int32_t bounds[5] = {0, 0, 0, 0, 0}; // x0, y0, x1, y1, format
    pnc_Matrix matrix;
    void* reserved = nullptr;
    uint16_t rowBytes = 0;
    std::vector<uint8_t> data;
};

struct pnc_CCBitmap : pnc_Bitmap {
    int32_t more[4] = {0, 0, 0, 0};
};

struct pnc_TrueType : pnc_Atom {
    int32_t value = 0;
    int16_t shorts[4] = {0, 0, 0, 0};
};

struct pnc_Cluster : pnc_Atom {};
