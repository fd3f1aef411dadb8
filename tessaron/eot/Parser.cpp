// Reading EOT files into packages.
#include "tessaron/eot/Parser.h"

#include "tessaron/core/Package.h"
#include "tessaron/eot/CvtConverter.h"
#include "tessaron/eot/EOTHeader.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/GlyfDecoder.h"
#include "tessaron/eot/Mtx.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/support/FileSystem.h"

#include <iterator>
#include <sstream>

namespace eot {

namespace {

// The font file of the rest block: its directory is read once, before the tables are restored,
// and the sfnt reader's own request for it finds the restored tables in place.
class RestFontFile : public ot::FontFile {
public:
    using ot::FontFile::FontFile;
    // Turns true after the first successful read of the directory and stays so for the life of the
    // object.
    bool loaded = false;

    int loadTableDirectory() override
    {
        // Later calls answer from the tables in memory and leave the stream alone.
        if (loaded) return int(tables.size());
        int const n = ot::FontFile::loadTableDirectory();
        // Set only after the base class returns, so a directory read that throws can be tried
        // again.
        loaded = true;
        return n;
    }
};

} // namespace

// XOR with one key is its own inverse, so the EOT writer obscures with this same function: 0x41
// becomes 0x11, and 0x11 becomes 0x41 again.
void XORBufferData(std::vector<char>& bytes)
{
    for (char& c : bytes) c = char(uint8_t(c) ^ kXorKey);
}

bool Parser::getEOTHeader(std::istream* in, EOT_Header* header)
{
    return validate() && in && header->read(in);
}

bool Parser::makeCvtTable(ot::FontFile* file)
{
    // A font without control values has nothing to restore, which counts as success.
    if (!file->hasTable(ot::Tag("cvt "))) return true;
    auto* cvt = dynamic_cast<ot::tBinary*>(file->getTable(ot::Tag("cvt "), true));
    if (!cvt) return false;
    // Decoded into a buffer of its own, because the compact bytes are still being read and must
    // stay whole if decoding fails.
    std::vector<char> raw;
    if (!CvtConverter().decode(cvt->bytes, raw)) return false;
    cvt->setData(raw);
    // The directory gave the length of the compact form; the table now has that of the decoded
    // values.
    cvt->length = uint32_t(raw.size());
    return true;
}

bool Parser::makeGlyfTable(ot::FontFile* file, std::vector<char>* data, std::vector<char>* code)
{
    auto* glyf = dynamic_cast<ot::tGlyf*>(file->getTable(ot::Tag("glyf"), false));
    // No usable glyf object is fine only when the font has no such table; a glyf that cannot be
    // had as tGlyf is a failure.
    if (!glyf) return !file->hasTable(ot::Tag("glyf"));
    // A loca may be absent or empty, but one with a length of its own is refused before anything
    // is decoded.
    if (ot::Table* loca = file->getTable(ot::Tag("loca"), false))
        if (loca->length != 0) return false;
    GlyfDecoder decoder(*data, *code);
    return decoder.decode(*file, *glyf);
}

bool Parser::restoreTables(ot::FontFile* file, std::vector<char>* data, std::vector<char>* code)
{
    if (!makeCvtTable(file) || !makeGlyfTable(file, data, code)) return false;
    // Their compact forms are not decoded: the font is read without them.
    file->killTable(ot::Tag("hdmx"));
    file->killTable(ot::Tag("VDMX"));
    return true;
}

bool Parser::go(std::istream* in, ts::Package& package, ot::Parser::Settings const& options)
{
    if (!validate() || !in) return false;
    bool compressed = false;
    std::vector<char> bytes, data, code;
    {
        EOT_Header header;
        if (!getEOTHeader(in, &header)) {
            Exception(HeaderError, "Unrecognized EOT header").say();
            return false;
        }
        // Header reading may leave state bits set, and tellg answers -1 on a failed stream, which
        // the check below would reject.
        in->clear();
        std::streamoff const headerEnd = in->tellg();
        in->seekg(0, std::ios::end);
        std::streamoff const size = in->tellg();
        // The font data must begin behind the header and inside the file.
        if (headerEnd < 0 || size < 0 || header.FontDataSize > header.EOTSize ||
            std::streamoff(header.EOTSize - header.FontDataSize) < headerEnd ||
            std::streamoff(header.EOTSize - header.FontDataSize) > size) {
            Exception(HeaderError, "Unrecognized EOT header").say();
            return false;
        }
        // The data is located from the end: with EOTSize 1000 and FontDataSize 800 it begins at
        // 200, whatever the header reader consumed before that.
        in->seekg(std::streamoff(header.EOTSize - header.FontDataSize));
        bytes.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
        // XOR comes off before decompression, the reverse of the order in which the writer applies
        // them.
        if (header.Flags & EOT_Header::kXor) XORBufferData(bytes);
        if (header.Flags & EOT_Header::kCompressed) {
            compressed = true;
            MtxReader mtx;
            mtx.mtx_init(bytes);
            if (dumpMtx) mtx.mtx_dump(ts::eLog);
            // From here bytes holds the rest block, which is read as an sfnt, while data and code
            // wait for the glyph decoder.
            mtx.mtx_getRest(bytes);
            mtx.mtx_getData(data);
            mtx.mtx_getCode(code);
        }
    }
    std::stringstream memory(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::out | std::ios::binary);
    bytes.clear();
    ot::Parser reader(package, &memory, 0, 0);
    reader.progress = progress;
    if (!reader.validate()) return false;
    try {
        RestFontFile file(static_cast<std::istream*>(&memory));
        file.progress = progress;
        // Must come before restoreTables, which asks the file which tables it has.
        file.loadTableDirectory();
        if (compressed && !restoreTables(&file, &data, &code)) return false;
        bool const ok = reader.parseTables(options, file);
        // Taken even when parseTables answers false; an earlier failure leaves the previous value.
        cff_ = reader.cff();
        return ok;
    } catch (ot::Exception const& e) {
        e.say();
        return false;
    }
}

} // namespace eot
