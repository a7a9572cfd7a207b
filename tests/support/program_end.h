// A stage's end as a program's outermost frame makes it: the status that the
// ProgramEnd of mtfexit carries becomes the exit status of the process, for
// death tests (EXPECT_EXIT) and forked children that check how a run ends.
#pragma once

#include <cstdlib>

#include "base/mtfexit.h"
#include "support/program_end.h"

template <typename Body>
void exit_at_program_end(Body&& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    exit(end.status());
  }
}
