#include "support/console_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The pseudo-terminal's two ends; the child writes to `terminal`, the test
// reads what it wrote at `screen`.
struct Terminal {
  int screen = -1, terminal = -1;
};

Terminal open_terminal() {
  Terminal t;
  t.screen = posix_openpt(O_RDWR | O_NOCTTY);
  if (t.screen < 0 || grantpt(t.screen) != 0 || unlockpt(t.screen) != 0)
    throw std::runtime_error("no pseudo-terminal");
  t.terminal = open(ptsname(t.screen), O_RDWR | O_NOCTTY);
  if (t.terminal < 0) throw std::runtime_error("no pseudo-terminal");
  // Bytes as written: no "\r\n" for each "\n".
  termios mode;
  tcgetattr(t.terminal, &mode);
  mode.c_oflag &= ~OPOST;
  tcsetattr(t.terminal, TCSANOW, &mode);
  return t;
}

// True while the program's main thread waits in read(2) on standard input:
// the kernel names the call a thread is blocked in, "0 0x0" for read on
// descriptor 0.
bool waits_for_input(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall");
  std::string call, fd;
  return f >> call >> fd && call == "0" && fd == "0x0";
}

// How often the program's main thread has gone to sleep: it rises only once
// the thread woke and waited again, so a read that still shows after an
// answer was typed is told from the next one.
long sleeps(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = "voluntary_ctxt_switches:";
  while (std::getline(f, line))
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

// Appends what the program has written so far; false once it has closed
// the terminal (it ended).
bool read_screen(int screen, std::string& text, int wait_ms) {
  pollfd p = {screen, POLLIN, 0};
  while (poll(&p, 1, wait_ms) > 0) {
    char buf[4096];
    const ssize_t n = read(screen, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, static_cast<size_t>(n));
    wait_ms = 0;
  }
  return true;
}

}  // namespace

RunResult run_at_terminal(const std::string& dir, const std::string& program,
                          const std::vector<std::string>& args,
                          const std::vector<std::string>& answers, int timeout_s) {
  const Terminal t = open_terminal();
  int keys[2];
  if (pipe(keys) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(keys[0], 0);
    dup2(t.terminal, 1);
    dup2(t.terminal, 2);
    close(keys[0]);
    close(keys[1]);
    close(t.screen);
    close(t.terminal);
    exec_program(program, args);
  }
  close(keys[0]);
  close(t.terminal);
  RunResult r;
  size_t typed = 0;
  long typed_at = -1;  // the thread's sleeps when the last answer was typed
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int wstatus = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    read_screen(t.screen, r.out, 1);
    ended = waitpid(pid, &wstatus, WNOHANG) == pid;
    if (ended || keys[1] < 0 || !waits_for_input(pid)) continue;
    const long now = sleeps(pid);
    if (now <= typed_at) continue;
    // Everything before the read is on the screen already: the program
    // wrote it before it began to wait.
    read_screen(t.screen, r.out, 0);
    if (typed == answers.size()) {
      close(keys[1]);
      keys[1] = -1;
      continue;
    }
    const std::string line = answers[typed++] + "\n";
    r.out += line;
    typed_at = now;
    if (write(keys[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      throw std::runtime_error("the program's input could not be written");
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  read_screen(t.screen, r.out, 0);
  if (keys[1] >= 0) close(keys[1]);
  close(t.screen);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  std::ifstream report(dir + "/MTFOUT.txt", std::ios::binary);
  std::ostringstream s;
  s << report.rdbuf();
  r.report = s.str();
  return r;
}
