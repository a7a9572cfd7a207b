// Read-only file mappings through mmap, released when the last holder goes.
#include "base/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Emptying *out first drops whatever mapping it held, so after a failure it holds none; *why is
// written only on failure.
bool map_file(const std::string& path, FileMapping* out, std::string* why) {
  *out = FileMapping();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = strerror(errno);
    return false;
  }
  struct stat st;
  // Stays MAP_FAILED through every refused check, so one test after the close covers them all.
  void* base = MAP_FAILED;
  if (fstat(fd, &st) != 0)
    *why = strerror(errno);
  else if (!S_ISREG(st.st_mode))
    *why = "not a regular file";
  else if (st.st_size == 0)
    *why = "empty";
  else if ((base = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0)) == MAP_FAILED)
    *why = strerror(errno);
  close(fd);  // the mapping keeps the file's pages
  if (base == MAP_FAILED) return false;
  const size_t size = (size_t)st.st_size;
  out->bytes = static_cast<const unsigned char*>(base);
  out->size = size;
  // The deleter captures size because munmap needs the length as well as the address.
  out->keep = std::shared_ptr<const void>(base, [size](const void* p) { munmap((void*)p, size); });
  return true;
}
