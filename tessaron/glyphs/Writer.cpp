/*
 * Forwards to an owned GlyphsWriter, which a NumericLocale guard covers during the write.
 */
#include "tessaron/glyphs/Writer.h"

#include "tessaron/glyphs/GlyphsWriter.h"
#include "tessaron/sfnt/NumericLocale.h"

namespace glyphs {

Writer::Writer(std::ostream* stream, std::string folderPath) : writer_(new GlyphsWriter(stream, std::move(folderPath)))
{
}

Writer::~Writer() = default;

bool Writer::go(ts::Package* package, const ts::Options* options)
{
    // Destroyed only after the result is computed, so the whole write runs under it.
    ot::NumericLocale c;
    return writer_->go(package, options);
}

const std::string& Writer::lastError() const { return writer_->lastError(); }

} // namespace glyphs
