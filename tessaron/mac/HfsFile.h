// Any form of a Mac file (resource fork, .dfont, AppleSingle/AppleDouble, MacBinary, BinHex) as
// resource-fork bytes, data-fork bytes, file type and creator.
#pragma once

#include "tessaron/mac/HfsFileProcess.h"

#include <istream>
#include <memory>
#include <string>

namespace mac {

class ResourceFork;

class HfsFile {
public:
    enum HfsFormats {
        hfsNative = 0, // a file with a real resource fork
        hfsAppleDouble = 1,
        hfsMacBinary = 2,
    };

    void init();
    bool validate(char const* path, char const* resourcePath);
    bool go(char const* path, char const* resourcePath);

    std::string& resourceFork() { return process_->resourceFork; }
    std::string& dataFork() { return process_->dataFork; }
    std::string& fileType() { return process_->fileType; }
    std::string& fileCreator() { return process_->fileCreator; }

    // Without a fork the data stream is copied to the path. A fork is written only as a native
    // two-fork file, which this platform cannot make: that reports false.
    static bool save(std::string const& path, std::string const& type, std::string const& creator,
                     ResourceFork* fork, std::istream* data, HfsFormats format);

private:
    std::unique_ptr<HfsFileProcess> process_;
};

} // namespace mac
