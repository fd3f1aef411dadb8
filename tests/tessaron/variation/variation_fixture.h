// The fontmake-built variable font shared by the variation-table tests.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace variationtest {

// Runs shell commands, builds the shared variable font through a Python script and reads files as
// raw bytes. variableFont() ties the helpers together: it takes the lock, starts the script
// through run() when the font is not yet readable, and returns the font's path, or an empty string
// on failure.
inline std::string run(const std::string& cmd, int& status)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        status = pclose(p);
    }
    return out;
}

inline std::string fixtures() { return std::string(ORVANTA_SOURCE_DIR) + "/tools/variation_fixtures.py"; }

// fontmake is slow: the fixture is made once per build directory, parallel test processes
// waiting on one lock.
inline std::string variableFont()
{
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/variation_fixtures";
    const std::string font = dir + "/wght_wdth.ttf";
    if (std::system(("mkdir -p " + dir).c_str()) != 0)
        return std::string();
    const int lock = ::open((dir + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0)
        return std::string();
    ::flock(lock, LOCK_EX);
    // Tested under the lock, so a process that had to wait finds the font already built and skips
    // the script.
    if (::access(font.c_str(), R_OK) != 0) {
        int status = -1;
        run(std::string(ORVANTA_PYTHON) + " " + fixtures() + " build " + dir, status);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    // Readability decides the result, not the script's exit status.
    return ::access(font.c_str(), R_OK) == 0 ? font : std::string();
}

inline std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace variationtest
