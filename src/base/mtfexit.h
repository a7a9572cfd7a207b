// The single way a run ends early or at its close: mtfexit raises a
// ProgramEnd, which only a program's outermost frame (its main, a harness,
// a forked child's entry) turns into the process's exit status. Stages can
// so be called from any program, which decides itself what an end means.
#pragma once

// What mtfexit raises: the status the program ends with (1 normal end, -1
// fatal). It derives from nothing, so that no catch of std::exception on
// the way takes it for an error of its own.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Appends the open run's report to the report file and flushes standard
// output, then raises ProgramEnd with the given status, or with -1 when the
// report could not be appended or a write to standard output has failed.
// What the run state holds stays as the stage left it: a caller that goes on
// frees and resets it (free_run_state(), reset_run_state()).
[[noreturn]] void mtfexit(int status);
