// Reading the operator's answers from standard input. End of input at any
// prompt ends the program with a one-line message instead of asking again,
// except where it is an answer of its own (the option line, whether to go on).
#pragma once

#include <cstddef>

// Writes "mtf: end of input while waiting for <what>" to standard error and
// ends the program with status -1.
[[noreturn]] void end_of_input(const char* what);

// Reads one word (a run of non-blank characters) into buf of `size` bytes.
// A word that does not fit is read to its end and refused: returns false.
bool read_word(char* buf, size_t size, const char* what);

// Reads one word as read_word does, for a question that end of input
// answers: false, with buf empty, when input ends before a word begins. A
// word that does not fit is read to its end; buf holds its start.
bool read_word_or_end(char* buf, size_t size);

// Reads a decimal number as "%f" does; a text that is no number, or no finite
// number, gives 0 (nothing of it but the characters "%f" takes is read).
float read_float(const char* what);

// Passes over every character up to the next decimal digit.
void skip_to_digit(const char* what);

// Reads the decimal digits that follow (white space before them is passed
// over); values above the unsigned range stay at its maximum. Returns false
// when the next character is no digit.
bool read_unsigned(unsigned* value, const char* what);

// Reads an integer with optional sign as "%d" would, kept inside the int
// range. Returns false when the answer is no number.
bool read_int(int* value, const char* what);

// Discards the rest of the current input line (to its end or the end of input).
void discard_line();

// Reads one line of at most size - 1 characters, as fgets does.
void read_line(char* buf, int size, const char* what);

// Reads the start of a line, at most `max` characters, into buf: up to and
// including a newline or a NUL byte, or up to end of input, which ends
// nothing here. The rest of a longer line stays unread. Returns the number
// of characters read.
size_t read_line_start(char* buf, size_t max);
