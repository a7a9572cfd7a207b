// One line a record, its fields apart by tabs; a tab, line end or backslash
// in a name is written as \t, \n or \\, so that any name a file can have
// comes back as it was.
#include "output_manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "report/output_file.h"

const char kBatchFolder[] = ".mtf-batch";

namespace {

const char kManifest[] = "manifest";
// Compared as a whole line: a manifest that starts with anything else is read as an empty one.
const char kHeading[] = "mtf-measure output folder 1";

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Undoes escaped() while splitting: only a real tab parts two fields, so a name written as a\tb
// comes back as one field with a tab in it. There is at least one field even for an empty line, so
// f[0] can be read unchecked. A lone backslash at the end of the line stands for itself.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == '\t') {
      fields.emplace_back();
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

std::string file_line(const char* kind, const WrittenFile& f) {
  return std::string(kind) + "\t" + escaped(f.name) + "\t" + std::to_string(f.size) + "\t" +
         std::to_string(f.mtime_ns) + "\n";
}

// Takes the four fields file_line() writes: kind, name, size, time. A name with a slash is
// refused, because remove_written() joins the name to the folder and would otherwise reach below
// or outside it. On false, *out may be half filled.
bool file_fields(const std::vector<std::string>& f, WrittenFile* out) {
  if (f.size() != 4) return false;
  char* end = nullptr;
  out->name = f[1];
  out->size = strtoll(f[2].c_str(), &end, 10);
  if (*end) return false;
  out->mtime_ns = strtoll(f[3].c_str(), &end, 10);
  return *end == '\0' && !out->name.empty() && out->name.find('/') == std::string::npos;
}

// One whole number, so that times compare exactly: 2 s and 5 ns give 2000000005.
long long mtime_ns(const struct stat& st) {
  return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

std::string manifest_path(const std::string& dir) {
  return dir + "/" + kBatchFolder + "/" + kManifest;
}

}  // namespace

Manifest read_manifest(const std::string& dir) {
  Manifest m;
  std::ifstream in(manifest_path(dir), std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kHeading) return m;
  // The order of lines matters here: a "file" line belongs to the last "scan" line before it, and
  // one with no scan before it is dropped. Lines of another kind or with the wrong number of
  // fields are passed over, and the rest still counts.
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line);
    WrittenFile file;
    if (f[0] == "scan" && f.size() == 6) {
      m.scans.push_back({f[1], f[2], f[3], f[4] == "1", f[5], {}});
    } else if (f[0] == "file" && !m.scans.empty() && file_fields(f, &file)) {
      m.scans.back().files.push_back(file);
    } else if (f[0] == "batch" && file_fields(f, &file)) {
      m.batch_files.push_back(file);
    } else if (f[0] == "earlier" && file_fields(f, &file)) {
      m.earlier.push_back(file);
    }
  }
  return m;
}

bool write_manifest(const std::string& dir, const Manifest& m) {
  const std::string folder = dir + "/" + kBatchFolder;
  // The reason for a failure, empty when the manifest was written.
  const std::string why =
      mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST
          ? strerror(errno)
          : write_output_file(manifest_path(dir), [&](std::ostream& out) {
              out << kHeading << "\n";
              for (const WrittenFile& f : m.batch_files) out << file_line("batch", f);
              for (const WrittenFile& f : m.earlier) out << file_line("earlier", f);
              for (const ManifestScan& s : m.scans) {
                out << "scan\t" << escaped(s.name) << "\t" << escaped(s.image) << "\t"
                    << escaped(s.data_file) << "\t" << (s.measured ? "1" : "0") << "\t"
                    << escaped(s.error) << "\n";
                // Right after their own scan's line, the only thing that ties them to it.
                for (const WrittenFile& f : s.files) out << file_line("file", f);
              }
            });
  if (!why.empty())
    fprintf(stderr, "mtf-measure: cannot write %s: %s\n", manifest_path(dir).c_str(), why.c_str());
  return why.empty();
}

// The size and time taken here are what remove_written() later compares, so call this once the
// files are complete: a write after it makes them count as changed. A link is not followed and,
// like a folder, is left out.
std::vector<WrittenFile> written_files(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<WrittenFile> files;
  for (const std::string& name : names) {
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      files.push_back({name, (long long)st.st_size, mtime_ns(st)});
  }
  return files;
}

// Files are known by device and inode, not by name, so a listing can recognise them under whatever
// path it meets them. Those gone from the folder add nothing.
std::vector<FileEntry> manifest_entries(const std::string& dir, const Manifest& m) {
  std::vector<FileEntry> entries;
  auto add = [&](const WrittenFile& f) {
    struct stat st;
    if (lstat((dir + "/" + f.name).c_str(), &st) == 0) entries.push_back(FileEntry(st.st_dev, st.st_ino));
  };
  for (const WrittenFile& f : m.batch_files) add(f);
  for (const WrittenFile& f : m.earlier) add(f);
  for (const ManifestScan& s : m.scans)
    for (const WrittenFile& f : s.files) add(f);
  return entries;
}

void remove_written(const std::string& dir, const std::vector<WrittenFile>& files,
                    const std::vector<std::string>& inputs) {
  std::set<FileEntry> input_entries;
  for (const std::string& input : inputs) {
    struct stat st;
    // stat() follows links, so an input given as a link to an earlier output protects the output
    // itself.
    if (stat(input.c_str(), &st) == 0) input_entries.insert(FileEntry(st.st_dev, st.st_ino));
  }
  for (const WrittenFile& f : files) {
    const std::string path = dir + "/" + f.name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;  // gone already
    const char* why = nullptr;
    // Asked first, so that an input is kept even when its size and time still match the record.
    if (input_entries.count(FileEntry(st.st_dev, st.st_ino)))
      why = "it is an input of this batch";
    else if (!S_ISREG(st.st_mode) || st.st_size != f.size || mtime_ns(st) != f.mtime_ns)
      why = "it changed since an earlier batch wrote it";
    // When unlink() fails, why is still null and the message takes the system's reason from errno.
    if (!why && unlink(path.c_str()) == 0) continue;
    fprintf(stderr, "mtf-measure: kept %s: %s\n", path.c_str(), why ? why : strerror(errno));
  }
}
