#include "report/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary files of process `pid` are named this and a serial number.
std::string part_prefix(long pid) { return ".mtf-part-" + std::to_string(pid) + "-"; }

// A new file of this process's in `folder`, with the mode the umask leaves
// of 0666 as any output would have; -1 with errno set when none can be made.
int open_part(const std::string& folder, std::string* name) {
  static unsigned long serial = 0;
  for (;;) {
    *name = folder + "/" + part_prefix(getpid()) + std::to_string(serial++);
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

bool write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += (size_t)n;
  }
  return true;
}

}  // namespace

bool part_file_of(const std::string& name, long pid) {
  const std::string prefix = part_prefix(pid);
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::string write_output_file(const std::string& path,
                              const std::function<void(std::ostream&)>& writer) {
  std::ostringstream text;
  writer(text);
  if (!text) return "the text could not be made";
  std::string part;
  const int fd = open_part(folder_of(path), &part);
  if (fd < 0) return strerror(errno);
  const bool written = write_all(fd, text.str());
  int error = written ? 0 : errno;
  if (close(fd) != 0 && written) error = errno;
  if (error == 0 && rename(part.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return "";
  unlink(part.c_str());
  return strerror(error);
}
