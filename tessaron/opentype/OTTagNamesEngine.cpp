/*
 * Keeps a list of display names for OpenType tags and finds them by tag and kind. Built-in rows
 * are appended as they stand, while records from a stream rename the first matching entry or add a
 * new one. Lookups scan from the front, so the order of loading decides which of two equal entries
 * is seen: stream records read after the built-in rows replace their names.
 */
#include "tessaron/opentype/OTTagNamesEngine.h"

#include "tessaron/support/Strings.h"

#include <exception>

namespace otl {

OTTagNamesEngine _tags;

#include "tessaron/opentype/TagNamesTable.inc"

namespace {

template <size_t N>
void appendRows(std::vector<TagStandardName>& names, const char* const (&rows)[N][2], TagType kind)
{
    for (const auto& row : rows) {
        TagStandardName n;
        n.tag.set(row[0]);
        n.kind = kind;
        n.name = row[1];
        names.push_back(std::move(n));
    }
}

} // namespace

void OTTagNamesEngine::loadEmbeddedTagNames()
{
    // The sum matches the declared row counts of the three tables and only avoids reallocation.
    names.reserve(names.size() + 114 + 605 + 140);
    appendRows(names, scriptTagNames, TagType::Script);
    appendRows(names, languageTagNames, TagType::LanguageSystem);
    appendRows(names, featureTagNames, TagType::Feature);
}

void OTTagNamesEngine::loadName(std::istream& in, std::string& value)
{
    std::string field;
    char c;
    // The length is tested first, so that no character is taken from the stream and lost once the
    // field is full.
    while (field.size() < 255 && in.get(c) && c != ',')
        field += c;
    // A field of exactly 255 characters stops before its comma, which the next call would
    // otherwise read as an empty field.
    if (field.size() == 255 && in.peek() == ',')
        in.get();
    const size_t open = field.find('"');
    if (open == std::string::npos)
        return;
    const size_t close = field.find('"', open + 1);
    // For "SCRIPT" in quotes the quotes sit at 0 and 7, giving six characters from 1. Without a
    // closing quote the rest of the field is taken. Text outside the quotes, such as a line break
    // before them, is ignored.
    value = field.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

void OTTagNamesEngine::loadTagNames(std::istream& in)
{
    try {
        std::string kindText, name, tagText;
        for (;;) {
            std::string last;
            loadName(in, kindText);
            TagType kind;
            if (ts::iequals(kindText, "SCRIPT"))
                kind = TagType::Script;
            else if (ts::iequals(kindText, "LANGUAGE"))
                kind = TagType::LanguageSystem;
            else if (ts::iequals(kindText, "FEATURE"))
                kind = TagType::Feature;
            else
                kind = TagType(0);
            if (kind != TagType(0)) {
                loadName(in, name);
                loadName(in, tagText);
                ot::Tag tag;
                tag.set(tagText);
                const int at = findIndx(tag, kind);
                if (at >= 0)
                    names[size_t(at)].name = name;
                else
                    names.push_back(TagStandardName{tag, kind, name});
                last = tagText;
            } else {
                last = kindText;
            }
            // Checked after the record is stored, so a record ending exactly at the stream's end
            // is still kept.
            if (last.empty() || ts::iequals(last, "END") || !in.good())
                break;
            // Unquoted fields keep the previous value; without this an unquoted tail would
            // repeat the last record forever.
            kindText.clear();
        }
    } catch (const std::exception&) {
        // A damaged file keeps the records read before the damage.
    }
}

bool OTTagNamesEngine::findTagName(const ot::Tag& tag, const TagType& kind, std::string& name) const
{
    const int at = findIndx(tag, kind);
    if (at < 0)
        return false;
    name = names[size_t(at)].name;
    return true;
}

// Linear search returning the first match, or -1; loadTagNames and findTagName both depend on
// that.
int OTTagNamesEngine::findIndx(const ot::Tag& tag, const TagType& kind) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].kind == kind && names[i].tag == tag)
            return int(i);
    return -1;
}

} // namespace otl
