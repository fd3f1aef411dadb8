// The base path of a multi-file document, and the streams of the files its URI references name.
#pragma once

#include "tessaron/support/UriString.h"

#include <fstream>
#include <string>

namespace xml {

class UriBase {
public:
    virtual bool setBasePath(const std::string& path, bool full);
    // The base as URI text.
    virtual std::string getBasePath() const;
    // The file-system path of the file that `reference` names, resolved against the base.
    virtual std::string getPath(const std::string& reference) const;
    virtual ~UriBase() = default;

protected:
    UriString base_;
};

class UriReader : public UriBase {
public:
    virtual bool getStream(const std::string& reference, std::ifstream* in) const;
};

class UriWriter : public UriBase {
public:
    // Creates the file's folder (one level) first.
    virtual bool getStream(const std::string& reference, std::ofstream* out) const;
    virtual bool putStream(const std::string& reference, const char* data, int length) const;
    virtual bool makeDir(const std::string& path) const;
};

} // namespace xml
