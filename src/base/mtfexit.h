// The single way the program ends.
#pragma once

// Ends the process with the given status (1 normal end, -1 fatal), or with
// -1 when the open run's report cannot be appended to the report file or a
// write to standard output has failed.
[[noreturn]] void mtfexit(int status);
