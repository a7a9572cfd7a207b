#include "input_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "camera/camera_image.h"

namespace {

// What a walk found or was given, before the data files are told apart.
struct Found {
  std::string path;
  bool image = false;  // a scan: an image by content, or a file given as a scan
};

bool entry_of(const std::string& path, FileEntry* entry) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *entry = FileEntry(st.st_dev, st.st_ino);
  return true;
}

// One text for every name of a file: its entry, or its path where it has none.
std::string identity(const std::string& path) {
  FileEntry e;
  return entry_of(path, &e) ? std::to_string(e.first) + ":" + std::to_string(e.second) : "/" + path;
}

// TIFF (either byte order), binary PGM, PNG or JPEG by the first bytes. The
// file is opened without blocking, so a FIFO named like a scan cannot hold
// up the listing.
bool image_by_content(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[4] = {};
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? read(fd, head, sizeof head) : 0;
  close(fd);
  if (got < 2) return false;
  if (got == 4 && (memcmp(head, "II*\0", 4) == 0 || memcmp(head, "MM\0*", 4) == 0)) return true;
  if (head[0] == 'P' && head[1] == '5') return true;
  return camera_format(path.c_str()) != CameraFormat::kNone;
}

std::string lower_extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = (char)tolower((unsigned char)c);
  return ext;
}

// A file named on the command line is a scan when it is an image, or named
// like one (its reader then names what is wrong with it), or any file with
// --raw; a missing one is a scan too, to be reported as such.
bool given_as_scan(const std::string& path, bool raw) {
  static const std::set<std::string> kImageExtensions = {"tif", "tiff", "pgm", "png", "jpg", "jpeg"};
  if (raw || access(path.c_str(), F_OK) != 0 || image_by_content(path)) return true;
  return kImageExtensions.count(lower_extension(path)) != 0;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

class Walk {
 public:
  Walk(const ListingRules& rules, InputListing* listing)
      : rules_(rules), excluded_(rules.excluded.begin(), rules.excluded.end()), listing_(*listing) {}

  // Everything in `folder`, sub-folders where the rules descend; a folder
  // met again (through a link) is not walked twice.
  void folder(const std::string& path) {
    FileEntry entry;
    if (!entry_of(path, &entry) || !visited_.insert(entry).second) return;
    DIR* dir = opendir(path.c_str());
    if (!dir) {
      listing_.errors.push_back("cannot read the folder " + path + ": " + strerror(errno));
      return;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());  // byte order, whatever the locale
    for (const std::string& name : names) {
      const std::string file = joined(path, name);
      struct stat st;
      const bool known = stat(file.c_str(), &st) == 0;
      if (known && excluded_.count(FileEntry(st.st_dev, st.st_ino))) continue;
      if (known && S_ISDIR(st.st_mode)) {
        // Hidden folders hold a system's or a program's own files (the
        // batch's work folder among them), not scans.
        if (rules_.recursive && name[0] != '.') folder(file);
        continue;
      }
      found_.push_back({file, known && S_ISREG(st.st_mode) && image_by_content(file)});
    }
  }

  void given(const std::string& path) { found_.push_back({path, given_as_scan(path, rules_.raw)}); }

  // The scans, and the files that are neither scan nor data file.
  void sort_out() {
    std::map<std::string, std::set<std::string>> owners;  // data file -> the scans it serves
    if (!rules_.data_file.empty()) owners[identity(rules_.data_file)].insert("");  // every scan
    for (const Found& f : found_)
      if (f.image) owners[identity(data_file_of(f.path, rules_.data_file))].insert(f.path);
    for (const Found& f : found_) {
      const auto it = owners.find(identity(f.path));
      const bool data = it != owners.end() &&
                        (it->second.size() > 1 || it->second.count(f.path) == 0);
      if (data) continue;
      if (f.image)
        listing_.scans.push_back(f.path);
      else
        listing_.skipped.push_back(f.path);
    }
  }

 private:
  const ListingRules& rules_;
  const std::set<FileEntry> excluded_;
  InputListing& listing_;
  std::set<FileEntry> visited_;
  std::vector<Found> found_;
};

}  // namespace

std::string data_file_of(const std::string& image, const std::string& data_option) {
  if (!data_option.empty()) return data_option;
  const size_t slash = image.find_last_of('/');
  const size_t dot = image.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return image + ".txt";
  return image.substr(0, dot) + ".txt";
}

InputListing list_inputs(const std::vector<std::string>& arguments, const ListingRules& rules) {
  InputListing listing;
  Walk walk(rules, &listing);
  for (const std::string& argument : arguments) {
    struct stat st;
    if (stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      walk.folder(argument);
    else
      walk.given(argument);
  }
  walk.sort_out();
  return listing;
}
