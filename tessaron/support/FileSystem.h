// File-system helpers of the font-data library and its error stream.
#pragma once

#include <fstream>
#include <istream>
#include <ostream>
#include <string>

namespace io {

// A path cut into folder, base name and extension; path + name + ext give the whole path back.
struct FName {
  std::string name;  // base name without its extension
  std::string path;  // folder, up to and including the last separator
  std::string ext;   // extension with its dot

  FName() = default;
  explicit FName(const std::string& fullPath) { assign(fullPath); }
  void assign(const std::string& fullPath);
};

} // namespace io

namespace ts {

// The library's error stream: the process's standard error. Every diagnostic ends with std::endl.
extern std::ostream& eLog;

// Both '/' and '\\' separate folders.
void relative_dir_base_split(const std::string& path, std::string& dir, std::string& base);
bool getcwd(std::string& out);
// Absolute path of a file whose folder exists; the file itself need not exist.
bool realpath_file(const std::string& path, std::string& out);

bool fileExists(const std::string& path);
bool folderExists(const std::string& path);
bool fileHasData(const std::string& path);
unsigned long long fileSize(const std::string& path);
long long fileModificationDate(const std::string& path);

// One line; a run of line breaks counts as one, a NUL ends the line.
size_t _getline(std::istream& in, std::string& line);

int __mkdir(const char* path);
bool makedir(const std::string& path);
bool removedirectoryrecursively(const std::string& path);

typedef bool (*FolderAction)(const char* path, const char* relFolder, void* data);
bool applyAction(const char* folder, const char* relFolder, bool recursive, FolderAction action, void* data,
                 bool stopOnFalse);
bool copyPath(std::string from, std::string to);

// The folder of the reference data that ships with the program (glyph-name table, encodings,
// codepages): the folder named by the environment variable ORVANTA_DATA, else "data" beside the
// executable or one folder above it (the build tree), else the installed data folder. Empty when
// none of them exists. Found once per process; safe to call from any thread.
const std::string& dataFolder();
// The search itself, over a given environment value (null when unset) and executable folder.
std::string findDataFolder(const char* environmentValue, const std::string& executableFolder);

bool open_ifstream(std::ifstream& s, const std::string& path, unsigned mode = 0);
bool open_ofstream(std::ofstream& s, const std::string& path, unsigned mode = 0);
bool open_fstream(std::fstream& s, const std::string& path, unsigned mode);

} // namespace ts
