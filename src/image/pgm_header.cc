// Binary PGM header parsing, shared by the measurement's image opener and
// the readers of the stored image.
#include "image/pgm_header.h"

#include <cctype>
#include <cstdio>

#include "base/input_file.h"

static const long kNumberCap = 1000000000;  // header numbers stop growing here

// A header number: white space and comments (from '#' to the end of the
// line) before it are passed over; the digits must end in white space, a
// comment or the end of the file.
static bool pgm_number(FILE* fp, long* value) {
  int c;
  while ((c = getc(fp)) != EOF) {
    if (c == '#') {
      while ((c = getc(fp)) != EOF && c != '\n') {
      }
    } else if (!isspace(c)) {
      break;
    }
  }
  if (c == EOF || !isdigit(c)) return false;
  long v = 0;
  for (; c != EOF && isdigit(c); c = getc(fp))
    if (v < kNumberCap) v = v * 10 + (c - '0');
  if (c != EOF && !isspace(c) && c != '#') return false;
  if (c != EOF) ungetc(c, fp);
  *value = v;
  return true;
}

// The pixel data follow the line of the maximum gray value when nothing but
// blanks stand after it on that line; otherwise they follow the single white
// space character after it.
static long pgm_data_offset(FILE* fp) {
  const long after_maxval = ftell(fp);
  int c = getc(fp);
  if (c == EOF) return after_maxval;
  long pos = after_maxval + 1;
  if (c == '\n') return pos;
  while ((c = getc(fp)) == ' ' || c == '\t' || c == '\r') pos++;
  return c == '\n' ? pos + 1 : after_maxval + 1;
}

bool read_pgm_header(const char* name, PgmHeader* h) {
  FILE* fp = special_file(name) ? nullptr : fopen(name, "rb");
  if (!fp) return false;
  int c;
  while ((c = getc(fp)) == '#') {
    while ((c = getc(fp)) != EOF && c != '\n') {
    }
  }
  const bool pgm = c == 'P' && getc(fp) == '5' && pgm_number(fp, &h->cols) &&
                   pgm_number(fp, &h->rows) && pgm_number(fp, &h->maxval);
  if (pgm) h->data_offset = pgm_data_offset(fp);
  fclose(fp);
  return pgm;
}
