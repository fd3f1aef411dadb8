// The first entry of a property list's top-level dict, found in a parsed document.
#include "tessaron/ufo/PListObj.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The name of the node found ("" for none), with the document parsed under the given flags.
template <int Flags> std::string firstName(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<char> doc;
    doc.parse<Flags>(buffer.data());
    const rapidxml::xml_node<char>* n = ufo::PListObj::getPListFirstElem(&doc);
    return n ? std::string(n->name(), n->name_size()) + "=" + std::string(n->value(), n->value_size()) : std::string();
}

TEST(PListFirstElem, FindsTheFirstEntryOfTheTopDict)
{
    const std::string contents = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\">\n<!-- c --><dict>\n<key>A</key>\n<string>A_.glif</string>\n"
                                 "</dict>\n</plist>\n";
    EXPECT_EQ(firstName<0>(contents), "key=A");
    // Parse flags that keep the declaration, doctype and comments do not hide the plist.
    EXPECT_EQ((firstName<rapidxml::parse_declaration_node | rapidxml::parse_doctype_node |
                         rapidxml::parse_comment_nodes>(contents)),
              "key=A");

    struct Case {
        const char* text;
        const char* found;
    };
    const Case cases[] = {
        {"<plist><dict/></plist>", ""},                       // an empty dict
        {"<plist><array><string>a</string></array></plist>", ""}, // a plist that holds no dict
        {"<dict><key>a</key><string>b</string></dict>", ""},  // no plist element
        {"<plist></plist>", ""},
        {"<Plist><dict><key>a</key></dict></Plist>", ""},     // names are compared exactly
        {"<plist><dict><key>k</key><integer>1</integer></dict><dict><key>z</key></dict></plist>", "key=k"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstName<0>(c.text), c.found) << c.text;
    EXPECT_EQ(ufo::PListObj::getPListFirstElem(nullptr), nullptr);
    rapidxml::xml_document<char> empty;
    EXPECT_EQ(ufo::PListObj::getPListFirstElem(&empty), nullptr);
}

} // namespace
