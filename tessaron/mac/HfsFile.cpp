// Front of the Mac file forms, and writing a file back.
#include "tessaron/mac/HfsFile.h"

#include "tessaron/mac/ResourceFork.h"
#include "tessaron/support/FileSystem.h"

#include <fstream>

namespace mac {

// Any earlier process_ is destroyed here, so references handed out by resourceFork(), dataFork()
// and the type accessors end with it. Those accessors dereference process_ unchecked: init(),
// validate() or go() has to come first.
void HfsFile::init()
{
    process_.reset(new HfsFileProcess);
    process_->init();
}

bool HfsFile::validate(char const* path, char const* resourcePath)
{
    if (!process_) init();
    return process_->validate(path, resourcePath);
}

bool HfsFile::go(char const* path, char const* resourcePath)
{
    // An existing process_ is reused with its fields as the last call left them; init() gives
    // empty ones.
    if (!process_) init();
    return process_->go(path, resourcePath);
}

bool HfsFile::save(std::string const& path, std::string const&, std::string const&, ResourceFork* fork,
                   std::istream* data, HfsFormats format)
{
    if (path.empty()) return false;
    if (!fork && (!data || !data->good())) return false;
    std::streamoff size = 0;
    if (data && data->good()) {
        // Measuring also rewinds, so the copy covers the whole stream wherever the caller had left
        // it.
        data->seekg(0, std::ios::end);
        size = data->tellg();
        data->seekg(0);
    }
    if (!fork) {
        std::ofstream out;
        if (!ts::open_ofstream(out, path, std::ios::binary | std::ios::trunc)) return false;
        char buffer[2048];
        std::streamoff copied = 0;
        while (copied < size && data->good()) {
            // The last block is cut to what remains: 5000 bytes go as 2048, 2048 and 904.
            data->read(buffer, std::streamsize(std::min<std::streamoff>(sizeof buffer, size - copied)));
            std::streamsize const n = data->gcount();
            if (n <= 0) break;
            out.write(buffer, n);
            copied += n;
        }
        return true;
    }
    // A native two-fork file needs the Mac file system's calls, which this platform does not have.
    (void)format;
    return false;
}

} // namespace mac
