// The name strings of a style (ts::Style::Names) and its localised name records.
#pragma once

#include "tessaron/core/NameTableRecordData.h"

#include <map>
#include <ostream>
#include <string>

namespace ts {

class Transfer;

struct NameRecord {
    int languageID = 0;
    std::string languageTag; // only for language IDs from 0x8000 on
    std::string name;
};

struct StyleNames {
    std::string tfn;
    std::string tsn;
    std::string sgn;
    std::string sln;
    std::string ffn;
    std::string psn;
    std::string msn;
    std::string mrn;
    std::string slope;
    std::string weight;
    std::string width;
    std::string other;
    std::string version;
    int versionMajor;
    int versionMinor;
    std::map<std::string, std::string> dict;
    std::multimap<std::string, NameRecord> localized;
    std::multimap<unsigned short, ot::NameTableRecordData> records;

    StyleNames() { init(); }
    // Leaves `records` alone.
    void init();
    void syncDict();
    std::string calculateVersion() const;
    void interpreteCopyright(const std::string&) {}
    std::string getName(unsigned id) const;
    std::string getName(const std::string& key) const;
    void send(Transfer& t) const;
    void xml(std::ostream& out) const;

    // Words derived from a free style name; 0 when none was found ("Normal" and "Regular" then stay).
    double detectWidth(const std::string& styleName, bool flag);
    double detectWeight(const std::string& styleName);
    void detectOther(std::string styleName);
};

} // namespace ts
