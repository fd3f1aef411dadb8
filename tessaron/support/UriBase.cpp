// The base path of a multi-file document, and the streams of the files its URI references name.
#include "tessaron/support/UriBase.h"

#include "tessaron/support/FileSystem.h"

namespace xml {

// Keeps a base URI and resolves references against it to file-system paths, which the reader and
// writer open as binary streams. The base must be set first for references to resolve against it;
// the writer also creates a missing folder before opening.
bool UriBase::setBasePath(const std::string& path, bool full)
{
    base_ = UriString(path.c_str(), full);
    return true;
}

std::string UriBase::getBasePath() const { return base_.getUri(); }

std::string UriBase::getPath(const std::string& reference) const
{
    // Parsed with `full` false, so '#' and '?' in a reference stay part of the file name.
    return (base_ + UriString(reference.c_str(), false)).getFlatPath();
}

bool UriReader::getStream(const std::string& reference, std::ifstream* in) const
{
    if (!in)
        return false;
    return ts::open_ifstream(*in, getPath(reference), std::ios::binary);
}

bool UriWriter::getStream(const std::string& reference, std::ofstream* out) const
{
    if (!out)
        return false;
    std::string path = getPath(reference);
    if (!makeDir(path))
        return false;
    return ts::open_ofstream(*out, path, std::ios::binary) && out->good();
}

bool UriWriter::putStream(const std::string& reference, const char* data, int length) const
{
    std::string path = getPath(reference);
    if (!makeDir(path))
        return false;
    std::ofstream out;
    if (!ts::open_ofstream(out, path, std::ios::binary) || !out.good())
        return false;
    // Null data or a length of 0 leaves an empty file and still succeeds.
    if (data && length > 0)
        out.write(data, length);
    return out.good();
}

bool UriWriter::makeDir(const std::string& path) const
{
    io::FName name;
    name.assign(path);
    // A bare file name has no folder part, so there is nothing to create.
    if (name.path.empty() || ts::folderExists(name.path))
        return true;
    return ts::__mkdir(name.path.c_str()) == 0;
}

} // namespace xml
