// The import dispatcher: a path goes to the reader its extension names; folders are walked.
#include "tessaron/io/Parser.h"

#include "tessaron/bitmap/BdfImport.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/HfsFile.h"
#include "tessaron/mac/Lwfn.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/TableServer.h"
#include "tessaron/support/Strings.h"

#include <exception>
#include <fstream>

namespace io {

namespace {

// Sends an import path to the reader for its format and gathers the results in the request. go()
// settles folders and source packages first, then chooses by extension, and tries whatever is left
// as a Mac file. An ordinary folder is walked with fileAction, which sets the file name and calls
// go() again on the same request, so visited, faces and the options apply across the whole walk.
// The overload with a table server reads a font without any file. For the others the file name
// must be set beforehand.
bool extIs(const FName& f, const char* e) {
    return ts::iequals(f.ext, e);
}

// Reads a 32-bit big-endian value; false at the end of the stream.
bool read32(std::istream& in, uint32_t& v) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return false;
    // Each byte is widened before its shift, since 128 or more shifted left by 24 does not fit a
    // signed 32-bit int. The bytes 00 01 00 00 give 65536.
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

} // namespace

bool ends_with(const std::string& text, const std::string& suffix, bool caseSensitive) {
    // Without this test the subtraction below would wrap around for a text shorter than the
    // suffix.
    if (text.size() < suffix.size())
        return false;
    const std::string tail = text.substr(text.size() - suffix.size());
    return caseSensitive ? tail == suffix : ts::iequals(tail, suffix);
}

// The counter must point to an int, which the caller sets to its starting value.
bool countFilesAction(const char*, const char*, void* counter) {
    ++*static_cast<int*>(counter);
    return true;
}

bool fileAction(const char* path, const char* relFolder, void* request) {
    Parser* p = static_cast<Parser*>(request);
    if (!p)
        return false;
    // insert() reports whether the path is new, so a path met a second time in the same request is
    // refused before anything is read.
    if (!p->visited.insert(path).second)
        return false;
    // Exceptions are logged with the path and become a false result, so one unreadable file does
    // not unwind the folder walk that called this.
    try {
        p->setFileName(path);
        if (relFolder)
            p->resourceFolder = std::string(relFolder) + "/";
        p->requestFlag = true;
        return p->go();
    } catch (const Exception& e) {
        ts::eLog << "Error: " << path << ": ";
        e.say();
    } catch (const ot::Exception& e) {
        ts::eLog << "Error: " << path << ": ";
        e.say();
    } catch (const std::exception& e) {
        ts::eLog << "Error: " << path << ": " << e.what() << std::endl;
    } catch (...) {
        ts::eLog << "Error: " << path << ": the reader failed" << std::endl;
    }
    return false;
}

// Every face that cannot be read is named with the reason; the collection counts as read when one
// face could be.
bool Parser::loadCollection(std::istream& in, const std::string& full) {
    // The size is needed for the offset test in the face loop. Reading then restarts at byte 4,
    // just after the "ttcf" tag, so the tag must lie at the very start of the stream.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.clear();
    in.seekg(4);
    uint32_t version = 0, count = 0;
    if (!read32(in, version) || !read32(in, count)) {
        ts::eLog << "Error: the collection header is cut short: " << full << std::endl;
        return false;
    }
    // At most 256 faces are accepted, and the test comes before the offset list is allocated, so a
    // damaged count cannot ask for a huge one.
    if (count >= 257)
        throw Exception(Exception::TooManyFaces);
    std::vector<uint32_t> offsets(count);
    for (uint32_t& o : offsets)
        if (!read32(in, o)) {
            ts::eLog << "Error: the collection header is cut short: " << full << std::endl;
            return false;
        }
    if (callback)
        callback(1, 1);
    int read = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // An empty set selects every face; otherwise only the zero-based indices in it are read,
        // and the others are passed over without a message.
        if (!faces.empty() && !faces.count(int(i)))
            continue;
        // A face needs at least the 12 bytes of an sfnt header. In a file of 1000 bytes offset 988
        // passes and 989 is skipped. The sum is made in the wider streamoff, so an offset near the
        // 32-bit limit does not wrap.
        if (std::streamoff(offsets[i]) + 12 > size) {
            ts::eLog << "Error: face " << i << " of " << full << " cannot be read: its offset " << offsets[i]
                     << " lies past the end of the file" << std::endl;
            continue;
        }
        // The face before may have left the stream in a failed state, in which the seek would not
        // work.
        in.clear();
        in.seekg(offsets[i]);
        // Passing false makes table offsets count from the start of the file, not from the face,
        // which is how a collection stores them.
        if (LoadTTF(*this, in, false))
            ++read;
        else
            ts::eLog << "Error: face " << i << " of " << full << " cannot be read: its font data is broken"
                     << std::endl;
    }
    if (callback)
        callback(1, 0);
    if (read == 0)
        ts::eLog << "Error: no face of the collection could be read: " << full << std::endl;
    return read > 0;
}

bool LoadFolder(Parser& parser, const std::string& path) {
    // The parser travels through the walk as the void pointer that fileAction casts back. Each new
    // file replaces its fileName, so the folder's own name is gone afterwards.
    return ts::applyAction(path.c_str(), nullptr, false, fileAction, &parser, false);
}

std::string Parser::resourceForkPath() const {
    // getResourceName gets a copy, so the request's fileName stays as it is.
    FName name = fileName;
    return mac::getResourceName(resourceFolder, name);
}

bool Parser::go(ts::Options* o, bool flag) {
    // Null keeps the options set earlier.
    if (o)
        options = o;
    requestFlag = flag;
    return go();
}

bool Parser::go(ts::Options* o, ot::TableServer* server) {
    if (o)
        options = o;
    requestFlag = true;
    if (!server)
        return false;
    // This function holds its own references on style and font besides the package's. On success
    // they pass to the request's lists; otherwise they are given up at the end.
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);
    try {
        ot::Parser reader(*package, server);
        reader.progress = callback;
        ot::Parser::Settings settings;
        if (options)
            settings = sfntSettings(options->otimport);
        if (reader.validate() && reader.go(settings)) {
            const std::string id = server->getFontId();
            registerPackage(package, reader.cff() ? skCFF : skTrueType);
            // registerPackage has just recorded the request's file name as the source, so the
            // server's id must be written after it, and the style needs a fresh copy.
            font->source.path = id;
            font->source.fondId = 0;
            font->source.offset = 0;
            style->source = font->source;
            return true;
        }
    } catch (const ot::Exception& e) {
        e.say();
    }
    // Reached both when the reader declines and after an ot::Exception; other exceptions leave the
    // function before this cleanup.
    delete package;
    style->remove();
    font->remove();
    return false;
}

bool Parser::go() {
    if (fileName.name.empty() && fileName.ext.empty())
        throw Exception(Exception::NoFileName);
    // A name made of an extension alone is passed over as a success, not reported as an unknown
    // format.
    if (fileName.name.empty())
        return true;
    const std::string full = toString(fileName);
    const bool plist = extIs(fileName, ".plist");
    const bool folder = ts::folderExists(full);
    const bool fileThere = !folder && ts::fileExists(full);

    // The source folders must be recognised before the general folder case below, which would walk
    // them file by file.
    if (folder && extIs(fileName, ".ufo"))
        return LoadUFO(*this, full);
    // A property list inside a UFO stands for its folder.
    if (plist && fileThere && ends_with(fileName.path, ".ufo/", false))
        return LoadUFO(*this, fileName.path);
    if (folder && extIs(fileName, ".glyphspackage"))
        return LoadGlyphs(*this, full, true);
    if (plist && fileThere && ends_with(fileName.path, ".glyphspackage/", false))
        return LoadGlyphs(*this, fileName.path, true);
    if (folder)
        return LoadFolder(*this, full);
    if (!fileThere)
        throw Exception(Exception::NoSuchPath);
    // These companion files hold no outlines to import. They count as handled, so a folder walk
    // does not report them as unknown formats.
    for (const char* e : {".afm", ".inf", ".pfm", ".fea"})
        if (extIs(fileName, e))
            return true;
    const std::string fork = resourceForkPath();
    if (extIs(fileName, ".zip") || extIs(fileName, ".ufoz"))
        return LoadZip(*this, full, nullptr);

    if (extIs(fileName, ".glyphs"))
        return LoadGlyphs(*this, full, false);
    if (extIs(fileName, ".ttf") || extIs(fileName, ".otf") || extIs(fileName, ".ttf-cubic")) {
        // A file already registered under this path is a success without a second read. With
        // noSourcePath set the recorded paths are empty, so nothing matches and the file is read
        // again.
        if (findStyle(full))
            return true;
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadTTF(*this, in, false);
    }
    if (extIs(fileName, ".svg")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadSVG(*this, in, full);
    }
    if (extIs(fileName, ".bdf")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadBDF(*this, in);
    }
    if (extIs(fileName, ".ykb") || extIs(fileName, ".ykbak")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadYKB(*this, in);
    }
    if (extIs(fileName, ".sfd")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadSFD(*this, in);
    }
    if (extIs(fileName, ".pfa") || extIs(fileName, ".pfb")) {
        if (findStyle(full))
            return true;
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadT1(*this, in, full);
    }
    if (extIs(fileName, ".woff") || extIs(fileName, ".woff2")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        // extIs compares the whole extension, so ".woff2" does not match ".woff" here.
        return extIs(fileName, ".woff") ? LoadWOFF(*this, in) : LoadWOFF2(*this, in);
    }
    if (extIs(fileName, ".pnc")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadPennacrafter(*this, in);
    }
    if (extIs(fileName, ".ik")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadIkarus(*this, in);
    }
    if (extIs(fileName, ".lmv")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadLumivera(*this, in, full);
    }
    if (extIs(fileName, ".txt")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadBMFont(*this, in);
    }
    if (extIs(fileName, ".eot")) {
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        return LoadEOT(*this, in);
    }
    if (extIs(fileName, ".ttc")) {
        if (findStyle(full))
            return true;
        std::ifstream in;
        if (!ts::open_ifstream(in, full, std::ios::binary))
            return false;
        char tag[4];
        // The length is given because tag has no terminating zero. A ".ttc" file without the tag
        // is not refused here but goes on to the Mac reader below.
        if (in.read(tag, 4) && std::string(tag, 4) == "ttcf")
            return loadCollection(in, full);
    }
    // Anything else may be a Mac suitcase or a file with a resource fork.
    try {
        mac::HfsFile file;
        file.init();
        // An empty fork name is passed as null. When go() returns false the file counts as an
        // unknown format, whereas a mac::Exception is reported by itself, without that message.
        if (file.go(full.c_str(), fork.empty() ? nullptr : fork.c_str()))
            return LoadMacResource(*this, file);
    } catch (const mac::Exception& e) {
        e.say();
        return false;
    }
    ts::eLog << "Error: unknown font file format: " << full << std::endl;
    return false;
}

} // namespace io
