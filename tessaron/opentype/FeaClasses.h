// The feature classes of a font's layout features: the classes feature code defines and uses, and
// apart from them the classes made for a generated kern feature.
#pragma once

#include "tessaron/opentype/FeaClass.h"
#include "tessaron/opentype/GlyphGroupsBase.h"

#include <list>
#include <ostream>
#include <set>
#include <string>

namespace ts {

class FeaClasses : public GlyphGroupsBase {
public:
    std::list<FeaClass> classes;
    std::list<FeaClass> kernFeatureClasses;

    // These see the feature classes only.
    bool contains(unsigned id) const override;
    bool contains(const std::string& name) const override;
    bool empty() const override { return classes.empty(); }
    size_t size() const override { return classes.size(); }
    void getNames(std::unordered_set<std::string>& names) const override;
    bool replaceGlyph(const std::string& from, const std::string& to) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;

    const FeaClass* getGroupConst(unsigned id) const;
    // Feature classes, then kern-feature classes.
    FeaClass* getGroup(unsigned id);
    // "caps" also finds "@caps" and "@caps" finds "caps".
    FeaClass* getGroup(const std::string& name);
    const FeaClass* getGroupConst(const std::string& name) const;

    bool addGroup(const FeaClass* c);
    // An existing class of the name gains the glyphs it lacks, keeping its type.
    FeaClass* addGroup(const std::string& name, const std::list<unsigned>& glyphs, FeaClassType type);
    bool addKernFeatureClass(const FeaClass* c);
    // Null when a class of the name holds other glyphs (or the same in another order).
    FeaClass* addKernFeatureClass(const std::string& name, const std::list<unsigned>& glyphs);
    void addGroups(const std::list<FeaClass>& more);
    void deleteGroup(unsigned id);
    bool findGroupByContent(const std::list<unsigned>& glyphs, std::string& name) const;

    // Whether a class of its type passes the four type flags (0 to 3); other types always pass.
    static bool toAddClass(const FeaClass& c, bool f0, bool f1, bool f2, bool f3);
    void getFeaClasses(FeaClasses& target, const std::set<std::string>* leaveOut, bool f0, bool f1, bool f2,
                       bool f3) const;
    // One "@name = [a b];" line per class that passes the filters and has glyphs.
    void dumpFeaClassesText(std::ostream& out, const std::set<std::string>* leaveOut, bool f0, bool f1, bool f2,
                            bool f3) const;
    void sortAlphabetically() { classes.sort(compare_classes); }

private:
    bool passes(const FeaClass& c, const std::set<std::string>* leaveOut, bool f0, bool f1, bool f2, bool f3) const;
};

} // namespace ts
