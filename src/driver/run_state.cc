// The program-wide run state.
#include "driver/run_state.h"

RunState rs;

void reset_run_state() { rs = RunState{}; }
