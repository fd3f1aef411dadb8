// The generated mark and mkmk features stored in the layout's feature text.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/MarkData.h"
#include "tessaron/support/Strings.h"

#include <cctype>
#include <iostream>
#include <set>
#include <sstream>

namespace otl {

namespace {

bool classNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

// Every "@name" of the text, without the "@".
void classNamesOf(const std::string& text, std::set<std::string>& names)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && classNameChar(text[end]))
            ++end;
        if (end > at + 1)
            names.insert(text.substr(at + 1, end - at - 1));
    }
}

// "@from" as a whole name replaced by "@to".
void renameClass(std::string& text, const std::string& from, const std::string& to)
{
    const std::string key = "@" + from;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t end = at + key.size();
        if (end < text.size() && classNameChar(text[end]))
            continue;
        text.replace(at, key.size(), "@" + to);
        at += to.size();
    }
}

} // namespace

bool LayoutFea::makeMarkMkmkFeatureZEMB(const ts::Options::ZEMBmakeKernFeature* options)
{
    mkf::markData generator(options);
    std::ostringstream mark, mkmk;
    const bool made = generator.makeMarkMkmkFeature(font, mark, mkmk);
    bool stored = false;
    if (made) {
        std::string texts[2] = {mark.str(), mkmk.str()};
        // Mark classes are named after their anchors, and anchors read from a font's mark
        // positioning carry the names of the mark classes of its feature text: the generated
        // classes take other names, since a mark class cannot define a glyph twice.
        std::set<std::string> taken, generated;
        if (textStorage) {
            if (textStorage->prefixBlock)
                classNamesOf(textStorage->prefixBlock->str(), taken);
            for (const auto& b : textStorage->featureBlocks)
                if (b->keyTag != "mark" && b->keyTag != "mkmk")
                    classNamesOf(b->str(), taken);
        }
        for (const ts::FeaClass& c : classes)
            taken.insert(ts::str_lstrip(c.name(), '@'));
        for (const std::string& t : texts)
            classNamesOf(t, generated);
        for (const std::string& name : generated) {
            if (!taken.count(name))
                continue;
            std::string fresh;
            for (int n = 2; fresh.empty() || taken.count(fresh) || generated.count(fresh); ++n)
                fresh = name + "_" + std::to_string(n);
            taken.insert(fresh);
            for (std::string& t : texts)
                renameClass(t, name, fresh);
        }
        for (int i = 0; i < 2; ++i) {
            const char* tag = i == 0 ? "mark" : "mkmk";
            std::string& text = texts[i];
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
