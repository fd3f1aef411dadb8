// The reader of BMFont text descriptors: one glyph per character, each with its rectangle of the
// page image as the picture of its layer "Body"; names and vertical metrics from the descriptor.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <string>

namespace ts {
class Bitmap;
class Glyph;
class Package;
} // namespace ts

namespace bmf {

class BmFontParser {
public:
    BmFontParser();
    ~BmFontParser();
    BmFontParser(BmFontParser const&) = delete;
    BmFontParser& operator=(BmFontParser const&) = delete;

    // True when the font has a glyph afterwards; page files are looked up inside `folder` only.
    bool go(std::istream* in, std::string const& folder, ts::Package& package);
    void parseProperties(char* tokens, bool inChar);
    void parseProperty(char* token, bool inChar);
    static int parseInt(char const* value);
    static std::string parseString(char const* value);

private:
    void loadPage(std::string const& file);
    void attachPicture();

    ts::Package* package_ = nullptr;
    ts::Glyph* glyph_ = nullptr;
    std::map<int32_t, std::unique_ptr<ts::Bitmap>> pages_;
    std::string folder_;
    int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0, xOffset_ = 0, yOffset_ = 0;
    int32_t page_ = -1;
    int32_t pageId_ = 0;
    int size_ = 0, base_ = 0, lineHeight_ = 0;
    bool bold_ = false, italic_ = false;
};

} // namespace bmf
