// What every harness needs around one call into the program: a scratch
// folder to work in, silenced program output, input bytes as a file, and a
// clean run state after each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the scratch folder inputs work in and points the program's standard
// output and error streams at /dev/null (MTF_FUZZ_VERBOSE=1 keeps them).
// The sanitizers and libFuzzer still report on file descriptor 2.
void start_fuzzing();

// Enters the scratch folder for one input.
void start_input();

// Writes `size` bytes to file `name` in the working folder.
void write_file(const char* name, const uint8_t* data, size_t size);

// Frees what the run state owns, closes descriptors a program end left
// open, resets the run state and returns to the folder fuzzing started in.
void finish_input();
