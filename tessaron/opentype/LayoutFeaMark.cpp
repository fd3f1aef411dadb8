// The generated mark and mkmk features stored in the layout's feature text.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/MarkData.h"

#include <iostream>
#include <sstream>

namespace otl {

bool LayoutFea::makeMarkMkmkFeatureZEMB(const ts::Options::ZEMBmakeKernFeature* options)
{
    mkf::markData generator(options);
    std::ostringstream mark, mkmk;
    const bool made = generator.makeMarkMkmkFeature(font, mark, mkmk);
    bool stored = false;
    if (made) {
        for (const auto& [tag, stream] : {std::make_pair("mark", &mark), std::make_pair("mkmk", &mkmk)}) {
            std::string text = stream->str();
            if (text.empty())
                continue;
            replace_autofea(tag, text);
            setFeatureText(tag, text);
            stored = true;
        }
    }
    const std::string errors = generator.errorStream.str();
    if (!errors.empty()) {
        std::cerr << "[mark] and [mkmk] features making output:\n" << errors << "\n";
        if (stdoutput)
            *stdoutput << "[mark] and [mkmk] features making output:\n" << errors << "\n";
    }
    return made && stored;
}

} // namespace otl
