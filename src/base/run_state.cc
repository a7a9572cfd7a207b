// The program-wide run state.
#include "base/run_state.h"

RunState rs;

void reset_run_state() { rs = RunState{}; }
