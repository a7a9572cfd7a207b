// The problem list: the lines stages add during a run, printed once.
#pragma once

// Adds one line (at most 131 characters, with its own newlines) of kind 0
// (general) or 1 (specification problem) to the list.
void put_problem(const char* text, int kind);

// Prints the problem section; no line may be added after it in this run.
void print_problems();
