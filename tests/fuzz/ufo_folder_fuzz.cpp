// Feeds arbitrary bytes to the UFO folder reader as one of its property lists (picked by the
// first byte) inside an otherwise well-formed UFO.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Keeps one two-layer UFO on disk for the whole process. Each input restores its fixed files,
// removes the optional ones, overwrites a single property list with the fuzzed bytes and then
// reads the folder into a fresh package.
void put(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const std::string& folder()
{
    // The static makes the folder once, on the first call; later inputs reuse it.
    static const std::string dir = [] {
        char tmpl[] = "/tmp/ufo_folder_fuzz_XXXXXX";
        // mkdtemp replaces the X's in place, so tmpl then holds the real name; if it fails, /tmp
        // itself is the parent.
        std::string d = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        d += "/f.ufo";
        std::system(("mkdir -p '" + d + "/glyphs' '" + d + "/glyphs.b'").c_str());
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static std::ostringstream sink;
    // The sink is static, so the log's buffer outlives this call; emptying it for each input keeps
    // it from growing over a long run.
    ts::eLog.rdbuf(sink.rdbuf());
    sink.str(std::string());
    const std::string& d = folder();
    const char* files[] = {"metainfo.plist", "fontinfo.plist", "groups.plist", "kerning.plist", "lib.plist",
                           "layercontents.plist", "glyphs/contents.plist", "glyphs.b/layerinfo.plist"};
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Written again every time, because the previous input may have replaced any of these property
    // lists.
    put(d + "/metainfo.plist", head + "<dict><key>formatVersion</key><integer>3</integer></dict></plist>");
    put(d + "/glyphs/contents.plist", head + "<dict><key>a</key><string>a.glif</string></dict></plist>");
    put(d + "/glyphs.b/contents.plist", head + "<dict><key>a</key><string>a.glif</string></dict></plist>");
    put(d + "/layercontents.plist", head + "<array><array><string>public.default</string><string>glyphs</string>"
                                           "</array><array><string>b</string><string>glyphs.b</string></array></array></plist>");
    put(d + "/glyphs/a.glif", "<glyph name=\"a\"><advance width=\"1\"/></glyph>");
    put(d + "/glyphs.b/a.glif", "<glyph name=\"a\"/>");
    // Nothing above rewrites these five, so one left by an earlier input would change the result
    // of this one.
    for (const char* f : {"fontinfo.plist", "groups.plist", "kerning.plist", "lib.plist", "glyphs.b/layerinfo.plist"})
        std::remove((d + "/" + f).c_str());
    // A first byte of 10 gives 10 % 8 = 2, which puts the rest of the input in groups.plist.
    put(d + "/" + files[data[0] % 8], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    {
        ts::Package package(style, font);
        style->remove();
        font->remove();
        ufo::PListObj lib(ufo::Dict, "", "");
        ufo::Parser reader;
        reader.go(package, lib, d + "/", ts::Options::UfoFontImport());
    }
    return 0;
}
