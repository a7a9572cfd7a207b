/*
 * Runs a program as a forked child with its standard streams tied to files, and collects what it
 * leaves. The parent writes the input file, forks, polls until the child ends or its time is up,
 * and then reads the results. exec_program is the child's last step and never returns, so the
 * child cannot run on into the parent's code.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// Only a regular file is read: opening a FIFO would wait for a writer.
static std::string slurp(const std::string& path) {
  struct stat st;
  // A missing file reads as empty text, the same as an empty one.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void exec_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer. The others point into the caller's
  // strings, which must live until the call.
  argv.push_back(nullptr);
  // A sanitizer finding must never pass for the program's own status 1.
  setenv("ASAN_OPTIONS", "exitcode=86:abort_on_error=0", 0);
  // The final 0 keeps a value that the environment already has.
  setenv("UBSAN_OPTIONS", "exitcode=86:halt_on_error=1", 0);
  execv(program.c_str(), argv.data());
  // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
  // and flush a second time.
  _exit(127);
}

RunResult run_program_in(const std::string& dir, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input,
                         int timeout_s) {
  // Output goes to files rather than pipes so that a large report can never
  // block the child while the parent waits.
  const std::string in_path = dir + "/.stdin", out_path = dir + "/.stdout",
                    err_path = dir + "/.stderr";
  {
    // The inner block closes the stream, so the input is in the file before the child opens it.
    std::ofstream f(in_path, std::ios::binary);
    f << input;
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The files are opened after this change of folder, so `dir` has to be an absolute path.
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    exec_program(program, args);
  }
  RunResult r;
  int wstatus = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    // Only the 10 ms sleeps are counted, so a timeout of 60 allows about 6000 polls and slightly
    // more real time.
    if (waited_ms > timeout_s * 1000) {
      kill(pid, SIGKILL);
      // This wait collects the killed child, whose signal status then becomes -1 below.
      waitpid(pid, &wstatus, 0);
      break;
    }
    usleep(10000);
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  r.report = slurp(dir + "/MTFOUT.txt");
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}
