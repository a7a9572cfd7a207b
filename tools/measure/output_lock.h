// One batch at a time into an output folder: the batch holds an exclusive
// lock (flock) on DIR/.mtf-batch/lock for as long as it runs. The lock goes
// with the process however it ends, so a killed batch leaves none behind,
// and its measuring processes, which inherit it, end with it.
#pragma once

#include <string>

class OutputLock {
 public:
  // Takes the lock of `dir`, which must exist; see held().
  explicit OutputLock(const std::string& dir);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  // Whether the lock is this batch's; else why() says why not, in one line.
  bool held() const { return fd_ >= 0; }
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};
