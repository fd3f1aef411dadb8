// The state of one reading of a Pennacrafter database: the prepared bytes, the class and tag
// reference tables, the registry of decoded objects and the interpretation into a package.
#pragma once

#include "tessaron/pnc/Atoms.h"

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ts {
class Bitmap;
struct Component;
class Font;
class Glyph;
class Layer;
struct Matrix;
class Package;
} // namespace ts

// Turns the fixed values of a matrix into the converted ones, once per object (flag 0x0800).
void pnc_convertMatrix(pnc_Matrix& m);

class pnc_ReaderImpl {
public:
    explicit pnc_ReaderImpl(std::istream* in) : input(in) {}
    pnc_ReaderImpl(const pnc_ReaderImpl&) = delete;
    pnc_ReaderImpl& operator=(const pnc_ReaderImpl&) = delete;
    ~pnc_ReaderImpl();

    std::istream* input = nullptr;
    std::vector<uint8_t> buffer;
    size_t position = 0; // the reading position in `buffer`
    int version = 0;
    int16_t classRefs[1024];
    int16_t tagRefs[1024];
    std::map<uint32_t, pnc_Atom*> registry;
    pnc_TagDict* document = nullptr;
    std::string nameBuffer;
    uint32_t flags = 0; // bit 0: the name-only pass

    // Interpretation state.
    double scale = 1.0;
    double backgroundScale = 1.0;
    std::vector<int> charOfGlyph;
    // Character number to glyph index. A map: the numbers come from the file and may be far apart.
    std::map<int, int> charTable;
    std::map<int, ts::Glyph*> glyphIndex;
    int maxChar = 0;
    bool charTableBuilt = false; // set by the outline font; equations and masks need it

    // 0 ready, 1 the older database format, -2 no input or an unusable file, -3 no buffer.
    int prepareFileBuffer();
    // Reads the document from offset 8; false when the reading was abandoned.
    bool readDocument();
    pnc_Atom* readObject();
    int readClassData(uint32_t reference);
    uint32_t readTag();
    pnc_Atom* readTagDict(int klass, uint32_t identity);
    pnc_Atom* readAtom(int klass, uint32_t identity);
    void readList(pnc_List& list, uint32_t count);
    void readKeyList(pnc_TagDict& list, uint32_t count);
    void readMatrix(pnc_Matrix& m);
    void registerObject(uint32_t identity, pnc_Atom* atom);
    void extractFontName(std::string& name);

    // The interpretation (package side).
    bool interpreteFontDoc(ts::Package& package);
    bool interpreteOutlineFont(ts::Package& package, const pnc_TagDict& dict);
    int interpreteFontInfo(ts::Package& package, const pnc_TagDict& dict);
    // Temporary fonts, owned by the caller.
    ts::Font* interpreteBackgroundFont(const pnc_TagDict& dict);
    ts::Font* interpreteBitmapFont(const pnc_TagDict& dict, int& pixelsPerEm);
    void interpreteMetricEquations(ts::Font& font, const pnc_List& items);
    // A kerning class from a list item: its free name (prefix and key glyph name) and its members.
    bool createClass(std::string& name, std::list<std::string>& members, ts::Font& font, const pnc_Atom* item,
                     char prefix);
    // Base names given by character number become the Encoding's names.
    void processComponents(std::list<ts::Component>& components, const std::map<int, std::string>& encoding);
    ts::Glyph* interpreteCharacter(const pnc_TagDict& dict);
    int interpreteCharHints(ts::Layer* layer, const pnc_Hints& hints);
    int interpreteBitmap(pnc_Bitmap& bitmap, ts::Bitmap& out, ts::Matrix& matrix, bool topDown);
    ts::Glyph* getGlyph(int character) const;

    // Raised inside the reading to abandon it.
    struct Abandon {};

private:
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    void skip(size_t n);
    bool atEnd() const { return position >= buffer.size(); }
    int classOfName(uint16_t reference);
    int depth_ = 0;
};
