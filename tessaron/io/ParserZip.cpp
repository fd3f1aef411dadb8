// Zip archives of fonts: extracted into a private folder of the request and walked like a folder.
#include "tessaron/io/Parser.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace io {

namespace {

// Limits that keep a hostile archive from filling the disk.
const unsigned long kMaxEntries = 10000;
// 1 << 30 is 1073741824 bytes, or 1 GiB, for the whole archive. It is compared with the declared
// size before an entry is opened and with the bytes really unpacked while it is read.
const unsigned long long kMaxTotalBytes = 1ull << 30;

// Running totals of one archive, passed by reference through all its entries so that the limits
// apply to their sum. stopped marks that a limit was reached and makes the current entry end the
// loop.
struct Extraction {
    std::string root;  // absolute, ends without '/'
    unsigned long entries = 0;
    unsigned long long bytes = 0;
    bool stopped = false;
};

// Entries that would leave the extraction folder are never written.
bool safeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    // A second character ':' marks a drive letter, as in "C:fonts".
    if (name.size() > 1 && name[1] == ':')
        return false;
    size_t start = 0;
    // Walks the name part by part, taking both slashes as separators: "a/../b" is refused at its
    // second part, while "a..b" is one part and passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Creates the folders of a relative path below the root; a link met on the way stops it.
bool makeFolders(const std::string& root, const std::string& rel) {
    std::string path = root;
    size_t start = 0;
    while (start < rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        const std::string part = rel.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        path += "/" + part;
        struct stat st;
        // lstat() reports a link itself rather than its target, so a link to a folder fails the
        // S_ISDIR test.
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
        } else if (ts::__mkdir(path.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// Unpacks the current entry. Zero lets the archive go on, also for entries skipped over their name
// or type; any other value ends the loop in zip_extract.
int zip_extract_currentfile(unzFile zf, bool withoutPath, const char* password, Extraction& x) {
    char nameBuf[256];
    unz_file_info64 info;
    int err = unzGetCurrentFileInfo64(zf, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", err);
        return err;
    }
    // A name of 256 bytes or more does not fit the buffer with its terminator, so the entry is
    // skipped rather than written under a cut name.
    if (info.size_filename >= sizeof nameBuf)
        return 0;
    std::string name(nameBuf);
    if (!safeName(name))
        return 0;
    // Done after the name check, which knows both slashes; from here on only '/' separates.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // Links stored in the archive are not recreated.
    if (((info.external_fa >> 16) & S_IFMT) == S_IFLNK)
        return 0;
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash);
    // A name ending in a slash is a folder: "fonts/a/" gives the folder "fonts/a" and no file. It
    // does not count towards the entry limit.
    if (file.empty()) {
        if (!withoutPath)
            makeFolders(x.root, dir);
        return 0;
    }
    if (++x.entries > kMaxEntries || x.bytes + info.uncompressed_size > kMaxTotalBytes) {
        x.stopped = true;
        ts::eLog << "Error Zip: archive too large, extraction stopped" << std::endl;
        return UNZ_BADZIPFILE;
    }
    err = unzOpenCurrentFilePassword(zf, password);
    if (err == UNZ_OK) {
        const std::string rel = withoutPath ? file : name;
        const std::string out = x.root + "/" + rel;
        // O_EXCL refuses a file that already exists, so of two entries with the same name the
        // first stays and the second is reported and skipped.
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int fd = -1;
        if (withoutPath || makeFolders(x.root, dir))
            fd = ::open(out.c_str(), flags, 0644);
        if (fd < 0) {
            std::printf("Zip: error opening %s\n", rel.c_str());
        } else {
            std::vector<char> buf(8192);
            for (;;) {
                const int n = unzReadCurrentFile(zf, buf.data(), unsigned(buf.size()));
                if (n < 0) {
                    std::printf("Zip: error %d with zipfile in unzReadCurrentFile\n", n);
                    break;
                }
                if (n == 0)
                    break;
                // The declared size is only the archive's claim; this counts what really comes
                // out.
                x.bytes += unsigned(n);
                if (x.bytes > kMaxTotalBytes) {
                    x.stopped = true;
                    break;
                }
                if (::write(fd, buf.data(), size_t(n)) != n) {
                    std::puts("Zip: error in writing extracted file");
                    break;
                }
            }
            ::close(fd);
        }
    }
    // minizip checks the CRC here once an entry is fully read, so a mismatch also ends the
    // extraction.
    const int cerr = unzCloseCurrentFile(zf);
    if (cerr != UNZ_OK) {
        std::printf("Zip: error %d with zipfile in unzCloseCurrentFile\n", cerr);
        return cerr;
    }
    return x.stopped ? UNZ_BADZIPFILE : 0;
}

// The result is true on every path, even after an error; LoadZip goes by the packages found
// instead.
bool zip_extract(unzFile zf, bool withoutPath, const char* password, Extraction& x) {
    unz_global_info64 gi;
    int err = unzGetGlobalInfo64(zf, &gi);
    if (err != UNZ_OK) {
        std::printf("Zip: error %d with zipfile in unzGetGlobalInfo \n", err);
        return true;
    }
    for (ZPOS64_T i = 0; i < gi.number_entry; ++i) {
        if (zip_extract_currentfile(zf, withoutPath, password, x) != 0)
            break;
        // There is no next entry after the last, and asking for one would be reported as an error.
        if (i + 1 < gi.number_entry) {
            err = unzGoToNextFile(zf);
            if (err != UNZ_OK) {
                std::printf("Zip: error %d with zipfile in unzGoToNextFile\n", err);
                break;
            }
        }
    }
    return true;
}

} // namespace

// Unpacks the archive into a new folder, walks that folder with fileAction as for a folder import,
// then deletes it. The result is true when the walk added at least one package, even if extraction
// stopped early.
bool LoadZip(Parser& parser, const std::string& zipPath, const char* password) {
    std::string temp;
    if (!ts::realpath_file(parser.tempFolder, temp))
        temp = parser.tempFolder;
    if (!ts::folderExists(temp)) {
        ts::eLog << "Error Zip: temp folder does not exist" << std::endl;
        return false;
    }
    unzFile zf = unzOpen64(zipPath.c_str());
    if (!zf) {
        ts::eLog << "Error Zip: cannot open " << zipPath << std::endl;
        return false;
    }
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    // A private folder made for this request: nothing planted beforehand can be in the way.
    std::string tmpl = temp + "/" + parser.fileName.name + ".XXXXXX";
    // mkdtemp() replaces the six X's in place, so it needs a writable, zero-terminated copy; the
    // folder's real name is then read from this buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        ts::eLog << "Error Zip: cannot create temporary directory " << tmpl << std::endl;
        unzClose(zf);
        return false;
    }
    Extraction x;
    x.root = buf.data();
    parser.resourceFolder = x.root + "/__MACOSX";
    // Packages registered before this archive are left out of both the path clearing and the
    // result.
    const size_t n = parser.packages.size();
    zip_extract(zf, false, password, x);
    unzClose(zf);
    parser.visited.clear();
    const std::string rel = parser.resourceFolder;
    ts::applyAction(x.root.c_str(), rel.c_str(), true, fileAction, &parser, false);
    // The extraction folder is about to be deleted, so source paths into it would point nowhere.
    for (size_t i = n; i < parser.packages.size(); ++i)
        if (parser.packages[i]->style)
            parser.packages[i]->style->source.path.clear();
    // Comes after the walk, which reads the fonts from these files.
    ts::removedirectoryrecursively(x.root);
    return parser.packages.size() > n;
}

} // namespace io
