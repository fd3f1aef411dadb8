// PostScript outline files of Mac font families (LWFN): their POST resources joined into one Type 1
// program, and such files made from PFB fonts.
#pragma once

#include "tessaron/support/FileSystem.h"

#include <istream>
#include <sstream>
#include <string>

namespace mac {

class ResourceFork;

// The separately stored resource fork of the file `name` describes; empty when there is none.
std::string getResourceName(std::string const& resourceFolder, io::FName& name);

class Lwfn {
public:
    // resourceFolder ends with a separator, or is empty when forks are not stored apart.
    Lwfn(std::string const& path, std::string const& resourceFolder);

    bool validate();
    // The joined POST data; empty on failure.
    bool load(std::string& out);
    // Joins the POST resources of a fork loaded from `stream`, in the fork's order.
    static bool load(ResourceFork& fork, std::stringstream& stream, std::string& out);
    // One POST resource per piece of at most 2000 bytes of each PFB segment, ids from 501.
    static bool PFBtoFork(std::istream* pfb, ResourceFork& fork);
    // The pieces are read from `pfb` while the file is written, so it must stay open until then.
    static bool PFBtoLWFN(std::istream* pfb, std::string const& path);
    // folder + fileName for a file name taken from font data, which must name a file of that very
    // folder: not absolute, no separator, not "." or "..".
    static bool fileInFolder(std::string const& folder, std::string const& fileName, std::string& path);

private:
    std::string path_;
    std::string resourceFolder_;

    bool findFiles(std::string& dataFile, std::string& resourceFile) const;
};

} // namespace mac
