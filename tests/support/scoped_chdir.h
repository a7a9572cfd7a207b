// Makes a folder the working folder for the lifetime of the object and
// goes back to the previous one at its end, for stages that write files
// under fixed names in the working folder.
#pragma once

#include <string>

class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string previous_;
};
