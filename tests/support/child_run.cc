/*
 * Forks the test process to run a function that may end the run, with dot files in the scratch
 * folder as its standard streams. The parent reads them only after the child has ended.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "base/mtfexit.h"

RunResult run_in_child(const ScratchDir& dir, const std::function<void()>& body,
                       const std::string& input) {
  dir.write(".stdin", input);
  // Text still buffered at the fork would be copied into the child and written twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int in = open(".stdin", O_RDONLY);
    int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    int status = 0;
    try {
      body();
    } catch (const ProgramEnd& end) {
      status = end.status();
    }
    // _exit does not flush stdio, so output left in the buffers would be lost without this.
    fflush(nullptr);
    _exit(status);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  // A child killed by a signal gives -1.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  r.report = dir.read("MTFOUT.txt");
  return r;
}
