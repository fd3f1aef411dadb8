// File-system helpers of the font-data library and its error stream.
#include "tessaron/support/FileSystem.h"

#include "tessaron/support/Strings.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace io {

// Wraps POSIX, stream and Qt file calls in helpers that report failure as false, zero or an empty
// string. Paths are cut in one place, relative_dir_base_split, on which FName, realpath_file and
// dataFolder build. Removing, copying and applyAction walk a folder tree by calling themselves for
// subfolders. The functions keep no state between calls except dataFolder, which stores the result
// of its one search for the whole process.
void FName::assign(const std::string& fullPath) {
  name.clear();
  path.clear();
  ext.clear();
  std::string base;
  ts::relative_dir_base_split(fullPath, path, base);
  // Only the base name is searched, so a dot in a folder name is not taken for an extension. The
  // last dot counts: "a.b/c.tar.gz" gives path "a.b/", name "c.tar" and ext ".gz".
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) {
    name = base;
  } else {
    name = base.substr(0, dot);
    ext = base.substr(dot);
  }
}

} // namespace io

namespace ts {

std::ostream& eLog = std::cerr;

// The separator stays with dir, so dir + base is the input again. A path that ends in a separator
// gives an empty base.
void relative_dir_base_split(const std::string& path, std::string& dir, std::string& base) {
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string::npos) {
    dir.clear();
    base = path;
  } else {
    dir = path.substr(0, sep + 1);
    base = path.substr(sep + 1);
  }
}

bool getcwd(std::string& out) {
  char buf[PATH_MAX + 1];
  if (!::getcwd(buf, sizeof buf)) {
    std::cout << "getcwd failed: " << std::strerror(errno) << "\n";
    return false;
  }
  out = buf;
  return true;
}

namespace {

// Resolves the folder without changing the process's current folder: imports run beside other threads,
// and a current folder that moves under them would resolve their relative paths wrongly.
bool chdir_getcwd(const std::string& dir, std::string& out) {
  std::string cwd;
  if (!ts::getcwd(cwd))
    return false;
  std::string d = dir;
  if (d.size() > 1 && d.back() == '/')
    d.pop_back();
  // Given a null buffer, realpath allocates its result, which has to be freed on the failing path
  // as well as on the good one.
  char* resolved = ::realpath(d.c_str(), nullptr);
  struct stat st;
  // These tests stand in for what a real chdir would demand: an existing folder with search
  // permission.
  if (!resolved || ::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode) || ::access(resolved, X_OK) != 0) {
    const int e = resolved ? (S_ISDIR(st.st_mode) ? EACCES : ENOTDIR) : errno;
    std::free(resolved);
    std::cout << "chdir failed: " << std::strerror(e) << "\n";
    return false;
  }
  out = resolved;
  std::free(resolved);
  return true;
}

} // namespace

// Only the folder part is resolved, so links in it disappear while a link in the last component
// stays as named.
bool realpath_file(const std::string& path, std::string& out) {
  std::string dir, base, res;
  relative_dir_base_split(path, dir, base);
  if (dir.empty()) {
    if (!ts::getcwd(res))
      return false;
  } else if (!chdir_getcwd(dir, res)) {
    return false;
  }
  // The root folder resolves to "/", which already ends in a separator; adding another would give
  // "//name".
  if (!res.empty() && res.back() != '/' && res.back() != '\\')
    res += '/';
  out = res + base;
  return true;
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
bool fileExists(const std::string& path) {
  std::ifstream f(path.c_str(), std::ios::in | std::ios::binary);
  return f.good();
}

bool folderExists(const std::string& path) {
  if (path.empty())
    return false;
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  if (::stat(path.c_str(), &st) != 0)
    return false;
  return S_ISDIR(st.st_mode);
}

bool fileHasData(const std::string& path) {
  return fileExists(path) && fileSize(path) != 0;
}

// A failed stat and an empty file both give 0.
unsigned long long fileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return 0;
  return static_cast<unsigned long long>(st.st_size);
}

long long fileModificationDate(const std::string& path) {
  if (path.empty())
    return 0;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return 0;
  return static_cast<long long>(st.st_mtime);
}

// A returned 0 does not prove the end of the input: a line break or NUL met first gives it too.
// The stream's own state tells the two apart.
size_t _getline(std::istream& in, std::string& line) {
  line.clear();
  if (!in.good())
    return 0;
  std::istream::int_type c;
  const std::istream::int_type eof = std::istream::traits_type::eof();
  while ((c = in.get()) != eof) {
    if (c == '\r' || c == '\n') {
      // Takes the whole run of breaks, so "\r\n" ends one line and blank lines between two texts
      // vanish. Peeking leaves the first character of the next line in the stream.
      while ((c = in.peek()) == '\r' || c == '\n')
        in.get();
      break;
    }
    if (c == 0)
      break;
    line += static_cast<char>(c);
  }
  return line.size();
}

int __mkdir(const char* path) {
  // The process's umask still takes bits away from 0775.
  return ::mkdir(path, 0775);
}

bool makedir(const std::string& path) {
  if (path.empty())
    return false;
  std::string p = path;
  if (p.back() == '/' || p.back() == '\\')
    p.pop_back();
  if (p.empty())
    return folderExists("/");
  // Trying the whole path first is enough when its parent exists. A failure, including the one for
  // a folder already there, goes on to the walk below.
  if (__mkdir(p.c_str()) == 0)
    return true;
  // Creates missing parents from the left: "a/b/c" tests "a", "a/b" and "a/b/c". Starting at 1
  // keeps the leading "/" of an absolute path from giving an empty prefix.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/' && p[i] != '\\')
      continue;
    const std::string prefix = p.substr(0, i);
    if (folderExists(prefix))
      continue;
    if (__mkdir(prefix.c_str()) != 0) {
      eLog << "File error: couldn't create directory " << prefix << std::endl;
      return false;
    }
  }
  return true;
}

bool removedirectoryrecursively(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    std::perror("Error opendir()");
    return false;
  }
  // rmdir accepts only an empty folder, so the contents go before the folder itself.
  while (struct dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
      continue;
    const std::string child = path + "/" + e->d_name;
    // Only entries the listing reports as folders are entered: a link to a folder is unlinked, never followed.
    if (e->d_type == DT_DIR) {
      removedirectoryrecursively(child);
    } else if (::unlink(child.c_str()) != 0) {
      std::cout << "Cannot remove file \"" << child << "\" error: " << errno << std::endl;
    }
  }
  ::closedir(d);
  ::rmdir(path.c_str());
  return true;
}

bool applyAction(const char* folder, const char* relFolder, bool recursive, FolderAction action, void* data,
                 bool stopOnFalse) {
  DIR* d = ::opendir(folder);
  if (!d) {
    eLog << "Error: " << "Cannot open folder" << std::endl;
    return false;
  }
  while (struct dirent* e = ::readdir(d)) {
    // __MACOSX is the side folder that macOS adds to zip archives; it holds metadata, not content.
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") || !std::strcmp(e->d_name, "__MACOSX"))
      continue;
    char full[1024];
    char rel[1024];
    std::snprintf(full, sizeof full, "%s/%s", folder, e->d_name);
    // rel is filled only when relFolder is given; otherwise null is handed down and rel is not
    // read.
    if (relFolder)
      std::snprintf(rel, sizeof rel, "%s/%s", relFolder, e->d_name);
    io::FName fn(full);
    const bool isUfo = iequals(fn.ext, ".ufo");
    // A UFO font is itself a folder, so it goes to the action as one item instead of being
    // entered.
    if (recursive && e->d_type == DT_DIR && !isUfo)
      applyAction(full, relFolder ? rel : nullptr, true, action, data, stopOnFalse);
    // Folders reach the action too, after their contents. With folder "/f" and relFolder "r",
    // "/f/sub/a.ttf" comes with "r/sub", then "/f/sub" with "r".
    if (!action(full, relFolder, data) && stopOnFalse) {
      ::closedir(d);
      return false;
    }
  }
  ::closedir(d);
  return true;
}

bool copyPath(std::string from, std::string to) {
  const QString src = QString::fromUtf8(from.c_str());
  const QString dst = QString::fromUtf8(to.c_str());
  QDir dir(src);
  if (!dir.exists())
    return false;
  for (const QString& d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
    const QString dstPath = dst + QDir::separator() + d;
    dir.mkpath(dstPath);
    copyPath((src + QDir::separator() + d).toStdString(), dstPath.toStdString());
  }
  // QFile::copy does not replace an existing file, so files already at the destination keep their
  // contents.
  for (const QString& f : dir.entryList(QDir::Files, QDir::NoSort))
    QFile::copy(src + QDir::separator() + f, dst + QDir::separator() + f);
  return true;
}

std::string findDataFolder(const char* environmentValue, const std::string& executableFolder) {
  // A set variable is final: when it names no folder the result is empty and the other places are
  // not tried.
  if (environmentValue && *environmentValue)
    return folderExists(environmentValue) ? std::string(environmentValue) : std::string();
  // The order is the precedence. An unknown executable folder leaves empty entries, which the loop
  // skips; otherwise "/data" at the root would be tested.
  std::string candidates[] = {executableFolder.empty() ? std::string() : executableFolder + "/data",
                              executableFolder.empty() ? std::string() : executableFolder + "/../data",
                              ORVANTA_INSTALLED_DATA_DIR};
  for (const std::string& c : candidates)
    if (!c.empty() && folderExists(c))
      return c;
  return std::string();
}

const std::string& dataFolder() {
  static std::string folder;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string exeFolder;
    char buf[PATH_MAX + 1];
    // readlink writes no terminating NUL, so the string is built from the length n.
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n > 0) {
      std::string base;
      relative_dir_base_split(std::string(buf, static_cast<size_t>(n)), exeFolder, base);
      while (exeFolder.size() > 1 && exeFolder.back() == '/')
        exeFolder.pop_back();
    }
    folder = findDataFolder(std::getenv("ORVANTA_DATA"), exeFolder);
  });
  return folder;
}

bool open_ifstream(std::ifstream& s, const std::string& path, unsigned mode) {
  // Opening through the buffer leaves the stream's state bits alone, so they are set by hand. A
  // stream that is already open fails here, because filebuf refuses a second open.
  if (s.rdbuf()->open(path.c_str(), static_cast<std::ios::openmode>(mode) | std::ios::in))
    s.clear();
  else
    s.setstate(std::ios::failbit);
  return s.good();
}

bool open_ofstream(std::ofstream& s, const std::string& path, unsigned mode) {
  // With mode 0 only ios::out is in force, which empties an existing file; keeping its contents
  // takes ios::app or ios::in in mode.
  if (s.rdbuf()->open(path.c_str(), static_cast<std::ios::openmode>(mode) | std::ios::out))
    s.clear();
  else
    s.setstate(std::ios::failbit);
  return s.good();
}

bool open_fstream(std::fstream& s, const std::string& path, unsigned mode) {
  // No direction is added here, so the caller's mode has to carry it.
  if (s.rdbuf()->open(path.c_str(), static_cast<std::ios::openmode>(mode)))
    s.clear();
  else
    s.setstate(std::ios::failbit);
  return s.good();
}

} // namespace ts
