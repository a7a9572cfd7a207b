/*
 * Makes the batch's folder if it is missing, opens the lock file in it and asks for the lock
 * without waiting. The first step that fails leaves its reason in why_ and fd_ at -1, which is
 * what held() looks at.
 */
#include "output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output_manifest.h"

OutputLock::OutputLock(const std::string& dir) {
  const std::string folder = dir + "/" + kBatchFolder;
  const std::string path = folder + "/lock";
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    why_ = "cannot make " + folder + ": " + strerror(errno);
    return;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    why_ = "cannot open " + path + ": " + strerror(errno);
    return;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why_ = errno == EWOULDBLOCK
               ? "another batch is writing into " + dir + ": let it end, or give another --out folder"
               : "cannot lock " + path + ": " + strerror(errno);
    close(fd);
    return;
  }
  fd_ = fd;
}

OutputLock::~OutputLock() {
  // The file stays: were it unlinked, a batch still holding the old one and a newcomer creating
  // another could both hold a lock.
  if (fd_ >= 0) close(fd_);
}
