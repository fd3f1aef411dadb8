// Writing packages as EOT files.
#include "tessaron/eot/Writer.h"

#include "tessaron/core/Package.h"
#include "tessaron/eot/EOTHeader.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/MtxFontBuilder.h"
#include "tessaron/eot/Parser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace eot {

// Package and stream are kept as pointers, so both must outlive the writer.
Writer::Writer(ts::Package& p, std::ostream* out, std::string const& path)
    : sfntPath(path), package(&p), output(out)
{
}

bool Writer::validate() const
{
    return (package || input) && output && output->good();
}

bool Writer::go(Settings const& options, std::vector<std::string> const& rootStrings, bool signing)
{
    // Compression works on tables built from the package, so a ready sfnt in input is not enough
    // for it.
    if (options.doCompression && !package) return false;
    if (!output) return false;
    try {
        std::stringstream memory(std::ios::in | std::ios::out | std::ios::binary);
        if (input) {
            // Rewound so that a stream which was already read, even to its end, is wrapped from
            // its first byte.
            input->clear();
            input->seekg(0);
            memory << input->rdbuf();
        }
        EOT_Header header;
        // These bits tell the reader what to undo; Parser::go tests the same two, XOR first and
        // then compression.
        header.Flags = (options.doCompression ? uint32_t(EOT_Header::kCompressed) : 0u) |
                       (options.doXORCryptData ? uint32_t(EOT_Header::kXor) : 0u);
        for (std::string const& r : rootStrings) header.add_rootstring(r.c_str());

        // Declared outside the block because compress needs it later, and after memory so that it
        // is destroyed before the stream it works on.
        std::unique_ptr<ot::FontFile> file;
        if (options.doCompression) {
            ot::Writer sfntWriter(*package, &memory);
            sfntWriter.progress = progress;
            if (!sfntWriter.validate()) return false;
            file.reset(new ot::FontFile(static_cast<std::iostream*>(&memory)));
            file->writerFlag = signing;
            file->progress = progress;
            sfntWriter.makeTables(options.sfnt, *file);
            // Written once makeTables has put the tables in, since the directory describes them.
            file->writeTableDirectory(true);
        }
        // Writing is over; state bits are dropped and the position reset so that the header can
        // read the sfnt from its start.
        memory.clear();
        memory.seekg(0);
        // Fills header fields from the font, among them fsType, so the embedding checks have to
        // follow it.
        if (!header.read_some_opentype_data(&memory)) throw Exception(HeaderError, "Could not read otf font data.");
        if (!rootStrings.empty()) {
            // Among bits 1 to 3 only the restricted one is set: fsType 0x2 is refused, while 0x6
            // gives 0x6 and passes because preview and print embedding is allowed too. A font
            // bound to no root strings skips both checks.
            if ((header.fsType & 0xE) == 0x2) throw Exception(HeaderError, "EOT font does not allow embedding.");
            if (header.fsType & 0x200) throw Exception(DataError, "Unsupported (EOT font requires bitmap embedding).");
        }
        std::vector<char> fontData;
        if (options.doCompression) {
            if (!sfntPath.empty()) {
                std::ofstream plain;
                // The plain copy is saved before compress changes the name table. The flush brings
                // a late write error out here, where it can still stop the export.
                if (!ts::open_ofstream(plain, sfntPath, std::ios::binary | std::ios::trunc) ||
                    !(plain << memory.str()) || !plain.flush())
                    throw ot::Exception(6);
            }
            MtxFontBuilder(progress).compress(*file, fontData);
        } else {
            std::string const s = memory.str();
            fontData.assign(s.begin(), s.end());
        }
        // Comes last because it works on the bytes as stored; it changes no lengths, so the size
        // given to the header holds.
        if (header.Flags & EOT_Header::kXor) XORBufferData(fontData);
        // Header and data go out together, so that a failure above leaves the output untouched.
        std::ostringstream eotBytes(std::ios::out | std::ios::binary);
        // The header needs the final data size, which is known only after compression.
        header.write(&eotBytes, fontData.size());
        eotBytes.write(fontData.data(), std::streamsize(fontData.size()));
        std::string const whole = eotBytes.str();
        output->write(whole.data(), std::streamsize(whole.size()));
        if (!output->good()) throw ot::Exception(6);
        return true;
    } catch (ot::Exception const& e) {
        // The sfnt and EOT exceptions are caught separately; either is logged and ends in false.
        e.say();
    } catch (Exception const& e) {
        e.say();
    }
    return false;
}

} // namespace eot
