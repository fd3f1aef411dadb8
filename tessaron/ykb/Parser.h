// Opens legacy binary font files: the whole font, one master of it, or single facts found by
// scanning (master count, font name, feature text, classes, glyph count).
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/ykb/ImportYkb.h"

#include <istream>
#include <list>
#include <memory>
#include <string>

namespace ts {
class Package;
class Style;
} // namespace ts

namespace ykb {

class Parser {
public:
    // The package may be null for the scans.
    Parser(ts::Package* package, std::istream* in);
    virtual ~Parser();

    // -1 reads every master into one package; i >= 0 reads master i alone.
    bool go(int index, ts::Options::YkbImport const* options);
    bool validate();
    int layersNum();
    void fillStyleInfo(ts::Style* style, int i);
    bool getFontName(std::string& text);
    bool getFeatures(std::string& text);
    bool getClasses(ClassList& classes);
    bool getGlyphsCount(int& count);

private:
    std::unique_ptr<ImportYkb> impl_;
    ts::Package* package_;
    std::istream* in_;
};

} // namespace ykb
