// The feature-file compiler: OpenType feature text to GSUB, GPOS, GDEF and name table bytes, or
// parsed only, for the glyph classes it names. One object per compilation.
#pragma once

#include <list>
#include <map>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ts {
class Glyph;
}

// Thrown by value. Code 0: the compile failed in an unexpected way (line -1); 1: the compiler gave
// up on an error (line counted after the caller's line offset, never below 0); 2: glyph names
// that are not in the font (made by the layout container, not thrown here).
class FeaCompilerException {
public:
    int code = 0;
    std::string message;
    int line = -1;

    FeaCompilerException(int c, const std::string& m, int l) : code(c), message(m), line(l) {}
};

class FeaCompilerImpl;

class FeaCompiler {
public:
    // The folder of `fontPath` is the first place included files are looked for.
    explicit FeaCompiler(const std::string& fontPath);
    FeaCompiler(const std::string& fontPath, const std::list<std::string>& feaFolders);
    FeaCompiler(const FeaCompiler&) = delete;
    FeaCompiler& operator=(const FeaCompiler&) = delete;
    virtual ~FeaCompiler();

    // Severity 0 note, 1 warning, 2 error, 3 fatal: the line goes to the message sink with its tag;
    // errors also to the error log. True: the compile goes on.
    virtual bool messageFunction(const std::string& text, int severity);
    // Reports the last error's place and throws FeaCompilerException (code 1).
    virtual void fatal();

    void setFeaFolders(const std::list<std::string>& folders);

    // Glyph ids are positions in the glyph source; names the source lacks follow it in order of
    // first use. Only bit 0 of `flags` means anything. `makeTables` false parses only. 0 on
    // success, -1 without a glyph source; errors are thrown as FeaCompilerException.
    int compile(unsigned flags, const std::vector<std::string>& glyphNames, std::istream* fea,
                std::ostream* messages, bool makeTables, int lineOffset);
    int compile(unsigned flags, const std::vector<ts::Glyph*>* glyphs, std::istream* fea,
                std::ostream* messages, bool makeTables, int lineOffset);
    int compile(unsigned flags, const std::list<ts::Glyph*>& glyphs, std::istream* fea,
                std::ostream* messages, bool makeTables, int lineOffset);

    // Exactly the bytes of each table; empty when the table was not produced.
    const std::string& GSUB() const;
    const std::string& GPOS() const;
    const std::string& GDEF() const;
    const std::string& NAME() const;
    const std::list<std::string>& missingGlyphs() const;
    int maxContext() const;
    int fatalLineNum() const;
    const std::string& fatalFileName() const;
    // Class name (without "@") to the glyph ids of its glyphs, appended to what the map holds.
    void getNamedGlyphClasses(std::map<std::string, std::list<int>>& classes) const;

    // Where an include statement's file is looked for: under the font's folder and the include
    // folders only (and the folders of files already included, which lie under them). Absolute
    // names and names with a ".." step are refused; the working folder is never searched. Empty
    // when nothing is found.
    std::string findFeatInclFile(const std::string& name) const;

private:
    FeaCompilerImpl* impl;
};
