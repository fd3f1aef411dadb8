// Shared pieces of the SFD reader tests.
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sfdtest {

// Turns SFD text into a package, finds glyphs in it by name, and fetches what tests need from disk
// and from Python. fixtureDir makes the fixtures only when the "done" file is missing or older
// than its sources, and a lock file keeps parallel test processes from making them together.
// Failure comes back as a null pointer or an empty string, which callers must check; readText
// instead fails the running test and still returns its package.
ts::Glyph* OwnedPackage::glyph(const std::string& name) const
{
    for (ts::Glyph* g : font->glyphs)
        if (g && g->name == name)
            return g;
    return nullptr;
}

std::unique_ptr<OwnedPackage> readText(const std::string& text, fontforge_sfd::SfdParserImpl* reader)
{
    auto p = std::make_unique<OwnedPackage>();
    fontforge_sfd::SfdParserImpl local;
    // A test passes its own reader to look at its state afterwards.
    fontforge_sfd::SfdParserImpl& r = reader ? *reader : local;
    std::istringstream in(text);
    // An ASSERT would not compile here, as the function returns a value.
    EXPECT_TRUE(r.go(&in, p->package));
    return p;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Modification time of a file, 0 when it is missing.
long long modified(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_mtime : 0;
}

// Fixtures older than the script or the hand-made files they report on are made again.
bool fixturesCurrent(const std::string& done)
{
    const long long made = modified(done);
    if (made == 0)
        return false;
    long long newest = modified(std::string(ORVANTA_SOURCE_DIR) + "/tools/sfd_fixtures.py");
    const std::string data = std::string(ORVANTA_SOURCE_DIR) + "/tests/data/sfd";
    if (DIR* d = ::opendir(data.c_str())) {
        // The entries include "." itself, so adding or removing a file also makes the fixtures
        // stale.
        while (dirent* e = ::readdir(d))
            newest = std::max(newest, modified(data + "/" + e->d_name));
        ::closedir(d);
    }
    // Times are in whole seconds, and equal ones count as current.
    return made >= newest;
}

} // namespace

std::string fixtureDir()
{
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/sfd_fixtures";
    const std::string done = dir + "/done";
    if (fixturesCurrent(done))
        return dir;
    // Test cases run as separate processes, perhaps at once: the first one makes the fixtures.
    std::system(("mkdir -p '" + dir + "'").c_str());
    // The lock lies beside the directory, not in it.
    const int lock = ::open((dir + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    // Looked at again under the lock: a process that had to wait finds the work done.
    if (!fixturesCurrent(done)) {
        // Removed before the run, so that an old mark cannot pass for success if the script fails.
        std::remove(done.c_str());
        const std::string cmd = std::string(ORVANTA_PYTHON) + " '" + ORVANTA_SOURCE_DIR +
                                "/tools/sfd_fixtures.py' '" + dir + "' '" +
                                ORVANTA_SOURCE_DIR + "/tests/data/sfd' >'" + dir + "/log.txt' 2>&1";
        std::system(cmd.c_str());
    }
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    return std::ifstream(done).good() ? dir : std::string();
}

std::string python(const std::string& script)
{
    // mkstemp writes the real name over the X letters, so this must be a writable array.
    char path[] = "/tmp/sfd_oracle_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    if (::write(fd, script.data(), script.size()) != ssize_t(script.size())) {
        ::close(fd);
        return {};
    }
    ::close(fd);
    // Error output is merged in, so a Python traceback shows up in the returned text.
    const std::string cmd = std::string(ORVANTA_PYTHON) + " " + path + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    std::remove(path);
    return out;
}

} // namespace sfdtest
