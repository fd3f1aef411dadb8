// The package-to-WOFF2 writer.
#include "tessaron/woff2/Writer.h"

#include "tessaron/core/Package.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff2/Opentype2Woff2.h"

#include <sstream>

namespace woff2 {

// Builds the complete sfnt in memory and hands its bytes to the WOFF2 encoder, which writes to the
// caller's stream. The encoder runs only after the sfnt writer has succeeded, so a failure there
// leaves out_ without output. A null package or stream is turned down first.
bool Writer::validate() const
{
    return package_ && out_ && !out_->fail();
}

bool Writer::go(ot::Writer::Settings const& options, woff::WoffMetaData const* meta, char const* priv,
                uint32_t privLength)
{
    if (!validate()) return false;
    try {
        std::stringstream sfnt(std::ios::in | std::ios::out | std::ios::binary);
        ot::Writer writer(*package_, &sfnt);
        if (!writer.validate() || !writer.go(options, false)) return false;
        return Opentype2Woff2().go(sfnt.str(), out_, meta, priv, privLength);
    } catch (ot::Exception const& e) {
        e.say();
    } catch (woff::Exception const& e) {
        e.say();
    }
    return false;
}

} // namespace woff2
