// How the program's end reaches a fuzz harness: in fuzz builds mtfexit
// throws this instead of ending the process, so a fatal message for a bad
// input is an answer, not a finding.
#pragma once

struct ProgramEnd {
  int status;
};
