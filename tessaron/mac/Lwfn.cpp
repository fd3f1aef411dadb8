// Finding an LWFN file with its resource fork, joining its POST pieces, and making one from a PFB.
#include "tessaron/mac/Lwfn.h"

#include "tessaron/mac/Exception.h"
#include "tessaron/mac/HfsFile.h"
#include "tessaron/mac/Post.h"
#include "tessaron/mac/ResourceFork.h"

#include <algorithm>

namespace mac {

// Joins the POST resources of an LWFN file into one font program, and cuts a PFB into such
// resources. For reading, findFiles picks the data file and a separately stored fork, HfsFile
// delivers the fork's bytes, a ResourceFork parses them, and the static load copies the POST data
// out of the same stream. For writing, PFBtoFork notes where each piece lies in the PFB, and the
// bytes are fetched when the fork is saved.
std::string getResourceName(std::string const& resourceFolder, io::FName& name)
{
    std::string candidate;
    if (!resourceFolder.empty()) {
        candidate = resourceFolder + name.name + name.ext;
        if (!ts::fileExists(candidate)) candidate = resourceFolder + "._" + name.name + name.ext;
    } else {
        candidate = name.path + "__MACOSX/._" + name.name + name.ext;
    }
    return ts::fileExists(candidate) ? candidate : std::string();
}

Lwfn::Lwfn(std::string const& path, std::string const& resourceFolder) : path_(path), resourceFolder_(resourceFolder)
{
}

// path is emptied first, so a refused name leaves no path behind. The colon is refused along with
// the slashes because it separates folders in classic Mac paths and follows drive letters on
// Windows. Whether the file exists is not checked.
bool Lwfn::fileInFolder(std::string const& folder, std::string const& fileName, std::string& path)
{
    path.clear();
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of("/\\:") != std::string::npos)
        return false;
    path = folder + fileName;
    return true;
}

bool Lwfn::findFiles(std::string& dataFile, std::string& resourceFile) const
{
    if (path_.empty()) return false;
    io::FName name(path_);
    dataFile = path_;
    if (!ts::fileExists(dataFile)) {
        // The second try is for a path without an extension: "Foo" may be found as "Foo.bin",
        // while a missing "Foo.pfb" fails at once. The fork is still looked up under the name
        // given, without ".bin".
        if (!name.ext.empty()) return false;
        dataFile = path_ + ".bin";
        if (!ts::fileExists(dataFile)) return false;
    }
    resourceFile = getResourceName(resourceFolder_, name);
    return true;
}

bool Lwfn::validate()
{
    std::string data, resource;
    if (!findFiles(data, resource)) return false;
    HfsFile f;
    f.init();
    try {
        return f.validate(data.c_str(), resource.empty() ? nullptr : resource.c_str());
    } catch (Exception const& e) {
        e.say();
        return false;
    }
}

bool Lwfn::load(std::string& out)
{
    out.clear();
    std::string data, resource;
    if (!findFiles(data, resource)) return false;
    HfsFile f;
    f.init();
    try {
        if (!f.go(data.c_str(), resource.empty() ? nullptr : resource.c_str()) || f.resourceFork().empty())
            return false;
    } catch (Exception const& e) {
        e.say();
        return false;
    }
    std::stringstream stream(f.resourceFork());
    ResourceFork fork;
    if (!fork.load(&stream, true)) return false;
    return load(fork, stream, out);
}

// Sums the lengths first so that the output is sized once, then reads each piece behind the one
// before. Resources of 2002 and 502 bytes give 2500, the second starting at 2000.
bool Lwfn::load(ResourceFork& fork, std::stringstream& stream, std::string& out)
{
    out.clear();
    if (!fork.find("POST", "")) return false;
    // A POST resource shorter than its two-byte header adds nothing.
    auto piece = [](Resource const* r) { return r->length > 2 ? uint64_t(r->length) - 2 : 0; };
    uint64_t total = 0;
    for (Resource const* r : fork.resources)
        if (r->type == "POST") total += piece(r);
    if (total == 0) return false;
    out.resize(size_t(total));
    size_t at = 0;
    for (Resource const* r : fork.resources) {
        if (r->type != "POST" || piece(r) == 0) continue;
        // A seek on a failed stream does nothing, so an error left by an earlier read is cleared
        // first.
        stream.clear();
        stream.seekg(std::streamoff(r->dataOffset) + 2);
        stream.read(&out[at], std::streamsize(piece(r)));
        at += size_t(piece(r));
    }
    return true;
}

bool Lwfn::PFBtoFork(std::istream* pfb, ResourceFork& fork)
{
    if (!pfb || !pfb->good()) return false;
    pfb->seekg(0, std::ios::end);
    std::streamoff const size = pfb->tellg();
    pfb->seekg(0);
    uint16_t id = 501;
    while (pfb->good()) {
        unsigned char head[2];
        pfb->read(reinterpret_cast<char*>(head), 2);
        if (pfb->gcount() != 2 || (head[0] == 0x80 && head[1] == 0x03)) break;
        unsigned char len[4];
        pfb->read(reinterpret_cast<char*>(len), 4);
        if (pfb->gcount() != 4) break;
        // PFB lengths are little-endian, so the big-endian MacStream readers do not fit here.
        uint32_t const length = uint32_t(len[0]) | (uint32_t(len[1]) << 8) | (uint32_t(len[2]) << 16) |
                                (uint32_t(len[3]) << 24);
        // A segment of 4500 bytes becomes pieces of 2000, 2000 and 500. A piece holds at least one
        // byte, since here < size and taken < length, so the loop advances.
        uint32_t taken = 0;
        while (taken < length) {
            std::streamoff const here = pfb->tellg();
            // A segment that claims more than the input holds ends with the input.
            if (here < 0 || here >= size) break;
            auto* p = new Post(&fork);
            p->source = pfb;
            p->sourcePosition = uint32_t(here);
            p->pieceLength =
                uint16_t(std::min<uint64_t>({2000, uint64_t(length - taken), uint64_t(size - here)}));
            p->segment = head[0] == 0x80 && head[1] == 0x01 ? 0x0100 : 0x0200;
            p->id = id++;
            fork.resources.push_back(p);
            pfb->seekg(p->pieceLength, std::ios::cur);
            taken += p->pieceLength;
        }
    }
    pfb->clear();
    return true;
}

bool Lwfn::PFBtoLWFN(std::istream* pfb, std::string const& path)
{
    ResourceFork fork;
    if (!PFBtoFork(pfb, fork)) return false;
    return HfsFile::save(path, "LWFN", "ZPNX", &fork, nullptr, HfsFile::hfsNative);
}

} // namespace mac
