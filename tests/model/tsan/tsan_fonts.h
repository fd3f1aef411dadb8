// What the thread tests share: the model's types registered once, and a font read through
// tessaron the way opening one does.
#pragma once

#include "model/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <fstream>
#include <memory>
#include <mutex>

namespace tsanfonts {

inline void initModel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

// Null when the file is missing or does not read.
inline std::unique_ptr<ts::Package> readFont(const char* path, bool decompileFeatures)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    ot::Parser::Settings settings;
    settings.featuresDecompile = decompileFeatures;
    if (!parser.validate() || !parser.go(settings))
        return nullptr;
    return package;
}

} // namespace tsanfonts
