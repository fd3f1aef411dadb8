// The glyph's lib against its font-data glyph's string dictionary: values that read as one
// property-list value live typed in the lib and leave the dictionary, and go back as their
// property-list text when the font-data glyph is written.
#include "model/glyph/ovglyph.h"

#include "model/storage/customlib.h"

#include "tessaron/core/Glyph.h"

namespace {

// Kept in the dictionary as plain texts: the note and the glyph's metric expressions.
bool isOwnInfoKey(const std::string& key) { return key == "note" || key == "lsb" || key == "rsb" || key == "advance"; }

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

} // namespace

void GlyphImpl::_lib_from_info()
{
    lib.clear();
    if (!tsGlyph)
        return;
    std::map<std::string, std::string> stay;
    for (const auto& e : tsGlyph->info) {
        if (!isOwnInfoKey(e.first)) {
            const QVariant v = CustomLib::lib_value(e.second);
            if (v.isValid()) {
                lib.insert(fromStd(e.first), v);
                continue;
            }
        }
        stay.insert(e);
    }
    tsGlyph->info.swap(stay);
}

void GlyphImpl::_lib_to_info()
{
    if (!tsGlyph)
        return;
    // Values the lib took earlier are written anew (one taken out of the lib leaves); plain texts
    // that never read as a value, the note and the metric expressions stay as they are.
    for (auto it = tsGlyph->info.begin(); it != tsGlyph->info.end();) {
        if (!isOwnInfoKey(it->first) && CustomLib::lib_value(it->second).isValid())
            it = tsGlyph->info.erase(it);
        else
            ++it;
    }
    std::map<std::string, std::string> texts;
    CustomLib::lib_data(lib, texts);
    for (auto& e : texts)
        tsGlyph->info[e.first] = std::move(e.second);
}
