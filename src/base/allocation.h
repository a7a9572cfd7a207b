// Allocation that ends the program when memory runs out.
#pragma once

#include <cstddef>
#include <cstdlib>

// Where the message of a failed allocation goes.
enum class AllocNotice {
  kStandardError,  // standard error alone
  kReport,         // standard output and the report file
};

// Zero-filled room for `count` elements of `size` bytes, never null. When
// count x size is 0 or overflows, or memory runs out, writes `message`
// (followed, when perror_tag is given, by perror's line with that prefix)
// and ends the program with status -1.
void* calloc_or_end(size_t count, size_t size, const char* message,
                    AllocNotice notice = AllocNotice::kStandardError,
                    const char* perror_tag = nullptr);

// realloc to `count` elements of `size` bytes, never null; ends the program
// like calloc_or_end, the message on standard error.
void* realloc_or_end(void* p, size_t count, size_t size, const char* message);

// Frees room from calloc_or_end when its owner ends, also when a run's end
// unwinds past the owner: std::unique_ptr<T[], FreeRoom>.
struct FreeRoom {
  void operator()(void* p) const { free(p); }
};
