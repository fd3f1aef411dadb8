// The import request: its settings, the fonts it collected and their registration.
#include "tessaron/io/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <algorithm>

namespace io {

// Keeps what an import request has collected and answers lookups in it by source path.
// registerPackage appends one entry to each of the font, style and package lists, filterDuplicates
// thins the package list alone, and done() empties all three. The destructor runs done(), so the
// collected objects must not be expected to outlive the request without a reference of their own.
void Exception::say() const {
    ts::eLog << "Error while parsing font: " << code << std::endl;
}

std::string toString(const FName& f) {
    return f.path + f.name + f.ext;
}

std::string withExt(const FName& f, const std::string& e) {
    return f.path + f.name + e;
}

std::string withPath(const FName& f, const std::string& p) {
    return p + f.name + f.ext;
}

Parser::Parser() {
    init();
}

// init() is not needed here, because the member initialisers in the class give the same values.
Parser::Parser(const std::string& path) {
    setFileName(path);
}

Parser::~Parser() {
    done();
}

// Resets the settings only; file names, collected fonts and the visited and faces sets stay.
void Parser::init() {
    callback = nullptr;
    requestFlag = false;
    options = nullptr;
    noSourcePath = false;
    tempFolder = "./";
}

void Parser::setFileName(const std::string& path) {
    std::string full;
    // A path that cannot be resolved is kept as given, so go() still has a name to test.
    fileName.assign(ts::realpath_file(path, full) ? full : path);
}

void Parser::setIkChaFileName(const std::string& path) {
    std::string full;
    ikChaFileName.assign(ts::realpath_file(path, full) ? full : path);
}

ts::Font* Parser::findFont(const std::string& path) const {
    for (ts::Font* f : fonts)
        if (f && f->source.path == path)
            return f;
    return nullptr;
}

ts::Style* Parser::findStyle(const std::string& path) const {
    for (ts::Style* s : styles)
        if (s && s->source.path == path)
            return s;
    return nullptr;
}

ts::Package* Parser::findPackage(const std::string& path) const {
    for (ts::Package* p : packages)
        if (p->font && p->font->source.path == path)
            return p;
    return nullptr;
}

void Parser::filterDuplicates() {
    std::vector<ts::Package*> all;
    // With packages emptied by the swap, each package is compared only with those already kept, so
    // the first of each path survives and the order holds.
    all.swap(packages);
    for (ts::Package* p : all) {
        const std::string path = p->font ? p->font->source.path : std::string();
        const bool seen = std::any_of(packages.begin(), packages.end(), [&](ts::Package* q) {
            return (q->font ? q->font->source.path : std::string()) == path;
        });
        if (seen)
            delete p;
        else
            packages.push_back(p);
    }
}

void Parser::done() {
    // Fonts and styles come before the packages, whose references still keep them alive here; with
    // the packages deleted first, these loops could read freed objects.
    for (ts::Font* f : fonts)
        if (f && f->refCount() > 1)
            f->remove();
    for (ts::Style* s : styles)
        if (s && s->refCount() > 1)
            s->remove();
    fonts.clear();
    styles.clear();
    for (ts::Package* p : packages)
        delete p;
    packages.clear();
}

void Parser::registerPackage(ts::Package* package, int kind) {
    ts::Font* font = package->font;
    ts::Style* style = package->style;
    fonts.push_back(font);
    styles.push_back(style);
    // The new package takes its references before the caller's package is deleted below, so font
    // and style stay referenced throughout. The caller must not use its package afterwards.
    packages.push_back(new ts::Package(style, font));
    font->source.kind = kind;
    font->source.path = noSourcePath ? std::string() : toString(fileName);
    style->source = font->source;
    delete package;
}

} // namespace io
