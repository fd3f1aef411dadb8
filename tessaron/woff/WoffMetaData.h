// The extended metadata of a WOFF or WOFF2 file in memory: vendor, credits, texts, licensee, extensions.
#pragma once

#include <string>
#include <vector>

namespace woff {

enum class Dir { ltr = 0, rtl = 1 };

// The three text-shaped records are distinct types of one shape, so a name cannot land in a text list.
struct TextRecord {
    std::string lang = "en";
    Dir dir = Dir::ltr;
    std::string className;
    // Character data as read; in a text also the mark-up of its inline div and span elements.
    std::string content;

    virtual ~TextRecord() = default;
    // Language, class and content empty, left to right.
    void clear();
};

struct Text : TextRecord {};
struct Name : TextRecord {};
struct Value : TextRecord {};

struct Credit {
    std::string name;
    std::string url;
    std::string role;
    Dir dir = Dir::ltr;
    std::string className;

    Credit() = default;
    Credit(std::string n, std::string u, std::string r, std::string c, Dir d)
        : name(std::move(n)), url(std::move(u)), role(std::move(r)), dir(d), className(std::move(c))
    {
    }
    virtual ~Credit() = default;
};

struct Item {
    std::string id;
    std::vector<Name> names;
    std::vector<Value> values;

    virtual ~Item() = default;
    void clear();
};

struct Extension {
    std::string id;
    std::vector<Name> names;
    std::vector<Item> items;

    virtual ~Extension() = default;
    void clear();
};

struct WoffMetaData {
    std::string uniqueid;
    std::string vendorName;
    std::string vendorUrl;
    Dir vendorDir = Dir::ltr;
    std::string vendorClass;
    std::vector<Credit> credits;
    std::string descriptionUrl;
    std::vector<Text> descriptionTexts;
    std::string licenseUrl;
    std::string licenseId;
    std::vector<Text> licenseTexts;
    std::vector<Text> copyrightTexts;
    std::vector<Text> trademarkTexts;
    std::string licenseeName;
    Dir licenseeDir = Dir::ltr;
    std::string licenseeClass;
    std::vector<Extension> extensions;
    std::string version;

    virtual ~WoffMetaData() = default;
    bool validate() const { return true; }
};

} // namespace woff
