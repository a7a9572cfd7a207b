// The single way the program ends.
#pragma once

// Ends the process with the given status (1 normal end, -1 fatal).
[[noreturn]] void mtfexit(int status);
