// Runs a real program in a scratch folder with given standard input and
// captures everything it shows: standard output, standard error, the exit
// status and the report file it leaves.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  std::string out;     // standard output
  std::string err;     // standard error
  int status = -1;     // exit status as the shell sees it (255 for -1); -1 if killed
  std::string report;  // contents of MTFOUT.txt after the run, "" when absent
};

// A fresh temporary folder, removed with its contents when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& contents) const;
  std::string read(const std::string& name) const;  // "" when absent

 private:
  std::string path_;
};

// Runs `program` with `args` in folder `dir`, feeding `input` on standard
// input (then end of input). Kills the program after timeout_s seconds.
RunResult run_program_in(const std::string& dir, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input,
                         int timeout_s = 60);
