/*
 * Checks path splitting, line reading, folder walking, tree copying and the search for the data
 * folder against the real file system. Tests that need files build a small tree in a temporary
 * folder, call the helper, and then compare return values, file sizes or the paths a callback
 * gathered. The walk tests hand their collector through an untyped pointer that the callback casts
 * back. The search test adds folders one at a time, so its steps depend on their order.
 */
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// Owns a fresh folder for one test. The destructor also runs when an ASSERT returns early, so the
// tree goes away on failure too.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/io_fs_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { ts::removedirectoryrecursively(path); }
};

// The stream closes when the function returns, so the content is on disk before the caller asks
// for its size.
void writeFile(const std::string& p, const std::string& content) {
  std::ofstream f(p, std::ios::binary);
  f << content;
}

TEST(FileSystemFName, CutsPathIntoFolderNameAndExtension) {
  // The folder keeps its trailing separator and the extension its dot. The last dot of the final
  // part starts the extension, so "x.y.otf" gives "x.y" and ".otf", a dot in a folder name is
  // ignored, and ".hidden" is all extension.
  struct Case {
    const char* in;
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/a/b/Font.ufo", "/a/b/", "Font", ".ufo"},
      {"Font", "", "Font", ""},
      {"C:\\fonts\\x.y.otf", "C:\\fonts\\", "x.y", ".otf"},
      {"/a.b/c", "/a.b/", "c", ""},
      {"/a/.hidden", "/a/", "", ".hidden"},
      {"/a/b/", "/a/b/", "", ""},
  };
  for (const Case& c : cases) {
    io::FName f(c.in);
    EXPECT_EQ(f.path, c.path) << c.in;
    EXPECT_EQ(f.name, c.name) << c.in;
    EXPECT_EQ(f.ext, c.ext) << c.in;
    // Nothing is lost in the cut: the three parts joined give the input again.
    EXPECT_EQ(f.path + f.name + f.ext, c.in);
  }
}

TEST(FileSystemLines, RunsOfBreaksCountAsOneAndNulEndsLine) {
  // The length 32 is passed because the text holds a NUL byte; without it the string would end
  // after "four".
  std::istringstream in(std::string("one\r\ntwo\n\n\nthree\n\rfour\0five\nlast", 32));
  std::vector<std::string> lines;
  std::string l;
  // Reading "last" reaches the end of the stream, which stops the loop after that line has been
  // stored. No empty line follows it.
  while (in.good()) {
    ts::_getline(in, l);
    lines.push_back(l);
  }
  const std::vector<std::string> want = {"one", "two", "three", "four", "five", "last"};
  EXPECT_EQ(lines, want);
}

TEST(FileSystemPaths, RealpathResolvesFolderWithoutChangingCurrentFolder) {
  TempDir t;
  ASSERT_TRUE(ts::makedir(t.path + "/x/y/z/"));
  EXPECT_TRUE(ts::folderExists(t.path + "/x/y/z"));
  std::string before, after, out;
  ASSERT_TRUE(ts::getcwd(before));
  // The file itself need not exist; it is the folder that is resolved, including the ".." step.
  ASSERT_TRUE(ts::realpath_file(t.path + "/x/y/../y/z/missing.otf", out));
  ASSERT_TRUE(ts::getcwd(after));
  EXPECT_EQ(before, after);
  // The temporary folder may itself lie behind a link, so the expected path is built from its
  // resolved form. realpath allocates the result, which is freed below.
  char* real = ::realpath(t.path.c_str(), nullptr);
  EXPECT_EQ(out, std::string(real) + "/x/y/z/missing.otf");
  std::free(real);
  // When the folder is missing the call fails and leaves the output string untouched.
  std::string keep = "unchanged";
  EXPECT_FALSE(ts::realpath_file(t.path + "/nope/file.ttf", keep));
  EXPECT_EQ(keep, "unchanged");
  ASSERT_TRUE(ts::realpath_file("plain.ttf", out));
  EXPECT_EQ(out, before + "/plain.ttf");
}

TEST(FileSystemTests, FilesFoldersAndSizes) {
  TempDir t;
  writeFile(t.path + "/empty", "");
  writeFile(t.path + "/data", "12345");
  EXPECT_TRUE(ts::fileExists(t.path + "/empty"));
  EXPECT_FALSE(ts::fileHasData(t.path + "/empty"));
  EXPECT_TRUE(ts::fileHasData(t.path + "/data"));
  // fileSize gives 0 for a missing file as well as for an empty one, so existence has to be asked
  // separately.
  EXPECT_EQ(ts::fileSize(t.path + "/data"), 5u);
  EXPECT_EQ(ts::fileSize(t.path + "/none"), 0u);
  EXPECT_FALSE(ts::fileExists(t.path + "/none"));
  EXPECT_FALSE(ts::folderExists(""));
  EXPECT_FALSE(ts::folderExists(t.path + "/data"));
  EXPECT_GT(ts::fileModificationDate(t.path + "/data"), 1600000000);
  EXPECT_EQ(ts::fileModificationDate(""), 0);
  // A folder cannot be made below a regular file, nor from an empty path.
  EXPECT_FALSE(ts::makedir(t.path + "/data/sub"));
  EXPECT_FALSE(ts::makedir(""));
}

// A multiset is used so that an entry reported twice would show up as a difference.
struct Walk {
  std::multiset<std::string> seen;
};

// A null relative path is written as "-", since a std::string cannot be built from a null pointer.
bool record(const char* path, const char* rel, void* data) {
  auto* w = static_cast<Walk*>(data);
  w->seen.insert(std::string(path) + "|" + (rel ? rel : "-"));
  return true;
}

TEST(FileSystemWalk, RecursiveWalkVisitsContentsBeforeFoldersAndKeepsUfoWhole) {
  TempDir t;
  ts::makedir(t.path + "/sub/inner");
  ts::makedir(t.path + "/A.UFO/glyphs");
  ts::makedir(t.path + "/__MACOSX");
  writeFile(t.path + "/a.ttf", "x");
  writeFile(t.path + "/sub/inner/b.otf", "x");
  writeFile(t.path + "/A.UFO/glyphs/g.glif", "x");
  // The link points to a folder with content. It is expected as a single entry, without a second
  // visit to "inner" below it.
  ASSERT_EQ(::symlink((t.path + "/sub").c_str(), (t.path + "/link").c_str()), 0);
  Walk w;
  // The UFO folder is reported as one item without its glyphs, even with an upper-case extension,
  // and "__MACOSX" is left out.
  EXPECT_TRUE(ts::applyAction(t.path.c_str(), "r", true, record, &w, false));
  const std::string p = t.path;
  const std::multiset<std::string> want = {
      p + "/a.ttf|r",           p + "/sub|r",  p + "/sub/inner|r/sub", p + "/sub/inner/b.otf|r/sub/inner",
      p + "/A.UFO|r",           p + "/link|r",
  };
  EXPECT_EQ(w.seen, want);
  // Without recursion four entries remain: a.ttf, sub, A.UFO and link.
  Walk flat;
  EXPECT_TRUE(ts::applyAction(t.path.c_str(), nullptr, false, record, &flat, false));
  EXPECT_EQ(flat.seen.size(), 4u);
  EXPECT_FALSE(ts::applyAction((p + "/none").c_str(), nullptr, false, record, &flat, false));
}

TEST(FileSystemTree, CopyAndRemove) {
  TempDir t;
  ts::makedir(t.path + "/from/d");
  writeFile(t.path + "/from/d/f", "abc");
  writeFile(t.path + "/from/g", "de");
  ts::makedir(t.path + "/to");
  // The existing file has 4 bytes and the one to be copied over it 2, so the size alone tells
  // which of them survived.
  writeFile(t.path + "/to/g", "kept");
  // The content of the source is merged into the existing target; no "from" folder appears inside
  // it.
  EXPECT_TRUE(ts::copyPath(t.path + "/from", t.path + "/to"));
  EXPECT_EQ(ts::fileSize(t.path + "/to/d/f"), 3u);
  EXPECT_EQ(ts::fileSize(t.path + "/to/g"), 4u);  // never overwritten
  EXPECT_FALSE(ts::copyPath(t.path + "/none", t.path + "/to"));
  // A link inside the tree is removed as a link; its target survives.
  ts::makedir(t.path + "/outside");
  writeFile(t.path + "/outside/keep", "k");
  ASSERT_EQ(::symlink((t.path + "/outside").c_str(), (t.path + "/to/lnk").c_str()), 0);
  EXPECT_TRUE(ts::removedirectoryrecursively(t.path + "/to"));
  EXPECT_FALSE(ts::folderExists(t.path + "/to"));
  EXPECT_TRUE(ts::fileExists(t.path + "/outside/keep"));
  // The tree is already gone, so a second removal reports failure.
  EXPECT_FALSE(ts::removedirectoryrecursively(t.path + "/to"));
}

TEST(FileSystemStreams, OpenReportsStreamState) {
  TempDir t;
  std::ofstream o;
  EXPECT_TRUE(ts::open_ofstream(o, t.path + "/w.txt", std::ios::binary));
  o << "hi";
  o.close();
  std::ifstream i;
  EXPECT_TRUE(ts::open_ifstream(i, t.path + "/w.txt"));
  std::string s;
  i >> s;
  EXPECT_EQ(s, "hi");
  std::ifstream bad;
  EXPECT_FALSE(ts::open_ifstream(bad, t.path + "/none.txt"));
  std::fstream fs;
  EXPECT_TRUE(ts::open_fstream(fs, t.path + "/w.txt", std::ios::in | std::ios::out));
}

} // namespace

TEST(DataFolder, SearchOrder)
{
    // The process number keeps parallel runs apart, and the removal clears what an earlier run may
    // have left.
    const std::string root = ::testing::TempDir() + std::to_string(::getpid()) + "_orvanta-datafolder";
    ts::removedirectoryrecursively(root);
    ASSERT_TRUE(ts::makedir(root + "/bin"));
    // Nothing found (the installed folder may exist on this machine, so only compare with it).
    const std::string none = ts::findDataFolder(nullptr, root + "/bin");
    EXPECT_TRUE(none.empty() || none.find(root) == std::string::npos) << none;
    ASSERT_TRUE(ts::makedir(root + "/data"));
    // The neighbour folder is returned as it was put together, with ".." still in the path, so the
    // comparison is textual.
    EXPECT_EQ(ts::findDataFolder(nullptr, root + "/bin"), root + "/bin/../data");
    // Once both folders exist, the one inside "bin" wins over its neighbour.
    ASSERT_TRUE(ts::makedir(root + "/bin/data"));
    EXPECT_EQ(ts::findDataFolder(nullptr, root + "/bin"), root + "/bin/data");
    // An empty environment value is treated like an unset one.
    EXPECT_EQ(ts::findDataFolder("", root + "/bin"), root + "/bin/data");
    // The environment names the folder outright; a folder it names that is missing is not replaced
    // by another one the user did not ask for.
    EXPECT_EQ(ts::findDataFolder((root + "/data").c_str(), root + "/bin"), root + "/data");
    EXPECT_EQ(ts::findDataFolder((root + "/missing").c_str(), root + "/bin"), "");
    ts::removedirectoryrecursively(root);
}

TEST(DataFolder, TheTestProgramFindsTheBuildTreesData)
{
    EXPECT_TRUE(ts::fileExists(ts::dataFolder() + "/standard.nam")) << ts::dataFolder();
}
