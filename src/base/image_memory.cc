// Image memory: anonymous mappings with a small head that records the
// mapping, so that release needs only the pointer. Mappings of at least one
// huge page are placed on a huge-page boundary and advised for transparent
// huge pages; where the kernel has none, or the over-sized reservation that
// aligns them fails, the mapping simply keeps small pages.
#include "base/image_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;  // x86-64 and arm64 transparent huge page
constexpr size_t kHead = 64;                   // keeps the image on a cache-line boundary

struct MappingHead {
  void* base;
  size_t length;
};
static_assert(sizeof(MappingHead) <= kHead, "the head must fit before the image");

size_t round_up(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// A mapping of length bytes (a multiple of kHugePage) starting on a huge-page
// boundary: one huge page more is reserved and the unaligned ends returned.
void* map_huge_aligned(size_t length) {
  if (length > SIZE_MAX - kHugePage) return MAP_FAILED;
  const size_t reserve = length + kHugePage;
  char* raw =
      (char*)mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return MAP_FAILED;
  char* start = (char*)round_up((uintptr_t)raw, kHugePage);
  const size_t head = (size_t)(start - raw), tail = reserve - head - length;
  if (head) munmap(raw, head);
  if (tail) munmap(start + length, tail);
  // Advice only: a kernel without transparent huge pages refuses it and the
  // mapping works with small pages.
  madvise(start, length, MADV_HUGEPAGE);
  return start;
}

}  // namespace

void* map_image_memory(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kHead - kHugePage) return nullptr;
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  size_t length = round_up(bytes + kHead, page);
  void* base = MAP_FAILED;
  if (length >= kHugePage) {
    length = round_up(length, kHugePage);
    base = map_huge_aligned(length);
  }
  if (base == MAP_FAILED)
    base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  *(MappingHead*)base = MappingHead{base, length};
  return (char*)base + kHead;
}

void release_image_memory(void* image) {
  if (!image) return;
  const MappingHead head = *(const MappingHead*)((char*)image - kHead);
  munmap(head.base, head.length);
}
