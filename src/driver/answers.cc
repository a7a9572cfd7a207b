// The operator's answers on standard input: words, numbers and lines, each
// bounded by its buffer, and the one way the program ends when input runs out.
#include "driver/answers.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "base/mtfexit.h"

void end_of_input(const char* what) {
  fprintf(stderr, "\nmtf: end of input while waiting for %s\n", what);
  mtfexit(-1);
}

// The next character that is not white space, still unread, or EOF.
static int skip_blanks() {
  int c;
  while ((c = getchar()) != EOF && isspace(c)) {
  }
  if (c != EOF) ungetc(c, stdin);
  return c;
}

// The next character that is not white space, still unread; EOF ends.
static int peek_nonblank(const char* what) {
  const int c = skip_blanks();
  if (c == EOF) end_of_input(what);
  return c;
}

// Reads the word that starts at the next character; false when it does not fit.
static bool take_word(char* buf, size_t size) {
  size_t n = 0;
  bool fits = true;
  int c;
  while ((c = getchar()) != EOF && !isspace(c)) {
    if (n + 1 < size)
      buf[n++] = (char)c;
    else
      fits = false;
  }
  if (c != EOF) ungetc(c, stdin);
  buf[n] = '\0';
  return fits;
}

bool read_word(char* buf, size_t size, const char* what) {
  peek_nonblank(what);
  return take_word(buf, size);
}

bool read_word_or_end(char* buf, size_t size) {
  buf[0] = '\0';
  if (skip_blanks() == EOF) return false;
  take_word(buf, size);
  return true;
}

float read_float(const char* what) {
  peek_nonblank(what);
  float value = 0;
  if (scanf("%f", &value) != 1 || !std::isfinite(value)) return 0;
  return value;
}

void skip_to_digit(const char* what) {
  int c;
  while ((c = getchar()) != EOF && !isdigit(c)) {
  }
  if (c == EOF) end_of_input(what);
  ungetc(c, stdin);
}

bool read_unsigned(unsigned* value, const char* what) {
  if (!isdigit(peek_nonblank(what))) return false;
  unsigned long long v = 0;
  int c;
  while ((c = getchar()) != EOF && isdigit(c)) {
    v = v * 10 + (unsigned)(c - '0');
    if (v > UINT_MAX) v = UINT_MAX;
  }
  if (c != EOF) ungetc(c, stdin);
  *value = (unsigned)v;
  return true;
}

bool read_int(int* value, const char* what) {
  const int sign = peek_nonblank(what);
  if (sign == '-' || sign == '+') getchar();
  const int next = getchar();
  if (next != EOF) ungetc(next, stdin);
  if (next == EOF || !isdigit(next)) return false;
  unsigned magnitude = 0;
  read_unsigned(&magnitude, what);
  if (sign == '-')
    *value = magnitude > (unsigned)INT_MAX ? INT_MIN : -(int)magnitude;
  else
    *value = magnitude > (unsigned)INT_MAX ? INT_MAX : (int)magnitude;
  return true;
}

void discard_line() {
  int c;
  while ((c = getchar()) != EOF && c != '\n') {
  }
}

void read_line(char* buf, int size, const char* what) {
  if (!fgets(buf, size, stdin)) end_of_input(what);
}

size_t read_line_start(char* buf, size_t max) {
  size_t n = 0;
  while (n < max) {
    const int c = getchar();
    if (c == EOF) break;
    buf[n++] = (char)c;
    if (c == '\n' || c == '\0') break;
  }
  return n;
}
