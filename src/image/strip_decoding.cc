// Strip decoding: a group of strips covering about kGroupRows rows is the
// unit of work, so that a turned image receives whole cache lines from one
// thread; threads take the next group from a shared counter. The decoded
// image does not depend on the thread count, since every row has one place.
// The threads' row buffers are one allocation made before they start and
// released after they end: a mapping released while they run interrupts
// every processor they run on, and on older kernels one made or released
// then waits for their page faults on the working image.
#include "image/strip_decoding.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>

#include "base/work_crew.h"

namespace {

constexpr uint32_t kGroupRows = 64;
constexpr size_t kBufferBudget = size_t{8} << 20;  // all threads' row buffers together
constexpr size_t kBytesPerCopyingThread = size_t{4} << 20;  // uncompressed image bytes
constexpr size_t kCacheLine = 64;

// Counts the messages of one worker handle instead of printing them.
int count_message(TIFF*, void* user_data, const char*, const char*, va_list) {
  ++*(int*)user_data;
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// What a handle opened again must match: the file (not merely a file of
// that name) and its image. Read once on the caller's thread, since libtiff
// handles are not to be shared between threads, not even for reading.
struct Original {
  const char* name = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
  uint32_t width = 0, height = 0, strips = 0;
  uint16_t compression = 0;
  tmsize_t scanline = 0;
};

// False when tif has no file to open again (a handle on memory).
bool original_of(TIFF* tif, Original* o) {
  struct stat st;
  if (TIFFFileno(tif) < 0 || fstat(TIFFFileno(tif), &st) != 0) return false;
  o->name = TIFFFileName(tif);
  o->device = st.st_dev, o->inode = st.st_ino;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &o->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &o->height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &o->compression);
  o->strips = TIFFNumberOfStrips(tif);
  o->scanline = TIFFScanlineSize(tif);
  return true;
}

// Opens the original's file again with silent handlers counting into
// *messages; null when it cannot be opened or is not that file with the
// same image.
TiffHandle open_again(const Original& o, int* messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, count_message, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, count_message, messages);
  // "m": read, not mapped, so the file never adds to the program's memory.
  TiffHandle again(TIFFOpenExt(o.name, "rm", options));
  TIFFOpenOptionsFree(options);
  if (!again) return nullptr;
  struct stat st;
  uint32_t width = 0, height = 0;
  uint16_t compression = 0;
  TIFFGetField(again.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(again.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(again.get(), TIFFTAG_COMPRESSION, &compression);
  if (TIFFFileno(again.get()) < 0 || fstat(TIFFFileno(again.get()), &st) != 0 ||
      st.st_dev != o.device || st.st_ino != o.inode || width != o.width || height != o.height ||
      compression != o.compression || TIFFNumberOfStrips(again.get()) != o.strips ||
      TIFFScanlineSize(again.get()) != o.scanline)
    return nullptr;
  return again;
}

struct Plan {
  uint32_t rows = 0, rows_per_strip = 0, strips = 0, strips_per_group = 0, groups = 0;
  size_t row_bytes = 0;
  size_t sample_bytes = 1;
  bool uncompressed = false;
};

// Strips per group: kGroupRows rows' worth, rounded up to a multiple of
// row_multiple rows when that stays within twice kGroupRows.
uint32_t strips_per_group(uint32_t rows_per_strip, uint32_t row_multiple) {
  const uint32_t strips = std::max(1u, kGroupRows / rows_per_strip);
  const uint32_t step = row_multiple / std::gcd(rows_per_strip, std::max(1u, row_multiple));
  const uint32_t rounded = (strips + step - 1) / step * step;
  return (uint64_t)rounded * rows_per_strip <= 2 * kGroupRows ? rounded : strips;
}

Plan plan_of(TIFF* tif, uint32_t row_multiple) {
  Plan plan;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &plan.rows);
  plan.rows_per_strip = plan.rows;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &plan.rows_per_strip);
  plan.rows_per_strip = std::max(1u, std::min(plan.rows_per_strip, plan.rows));
  plan.strips = plan.rows ? (plan.rows - 1) / plan.rows_per_strip + 1 : 0;
  plan.strips_per_group = strips_per_group(plan.rows_per_strip, row_multiple);
  plan.groups = plan.strips ? (plan.strips - 1) / plan.strips_per_group + 1 : 0;
  const tmsize_t line = TIFFScanlineSize(tif);
  plan.row_bytes = line > 0 ? (size_t)line : 0;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  plan.uncompressed = compression == COMPRESSION_NONE;
  uint16_t bits = 8;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  plan.sample_bytes = std::max(1, (bits + 7) / 8);
  return plan;
}

// The shared state of one decoding.
struct Work {
  Original original;
  Plan plan;
  const RowSink& sink;
  std::atomic<uint32_t> next{0};
  std::mutex lock;
  std::vector<uint32_t> failed;
};

// Decodes the strips of one group into rows (the group's first row there);
// adds those to read again to `again` and returns how many were decoded.
uint32_t decode_group(TIFF* own, int& messages, const Plan& plan, uint32_t group,
                      unsigned char* rows, std::vector<uint32_t>& again) {
  const uint32_t first_strip = group * plan.strips_per_group;
  const uint32_t end_strip = std::min(plan.strips, first_strip + plan.strips_per_group);
  uint32_t decoded = 0;
  for (uint32_t s = first_strip; s < end_strip; s++) {
    const uint32_t n = std::min(plan.rows - s * plan.rows_per_strip, plan.rows_per_strip);
    const tmsize_t want = (tmsize_t)((size_t)n * plan.row_bytes);
    unsigned char* at = rows + (size_t)(s - first_strip) * plan.rows_per_strip * plan.row_bytes;
    // libtiff reads an uncompressed strip whole without looking at its byte
    // count; a row reader stops where the count ends, so a short strip is
    // left to it.
    const bool complete = !plan.uncompressed || TIFFGetStrileByteCount(own, s) >= (uint64_t)want;
    messages = 0;
    if (complete && TIFFReadEncodedStrip(own, s, at, want) == want && messages == 0)
      decoded++;
    else
      again.push_back(s);
  }
  return decoded;
}

// Bytes of one thread's row buffer: a group's rows, and room to start them
// anywhere within a cache line.
size_t buffer_bytes(const Plan& plan) {
  return (size_t)plan.strips_per_group * plan.rows_per_strip * plan.row_bytes + 2 * kCacheLine;
}

// Where in buffer a group is decoded: on a cache line's start, and an
// uncompressed group at the position within the line that its first strip
// has in the file, in whole samples (which keeps them aligned). The kernel
// copies a strip fastest so; some processors copy several times slower when
// source and destination sit differently in their cache lines.
unsigned char* group_place(TIFF* own, const Plan& plan, uint32_t group, unsigned char* buffer) {
  unsigned char* line = (unsigned char*)(((uintptr_t)buffer + kCacheLine - 1) / kCacheLine *
                                         kCacheLine);
  if (!plan.uncompressed) return line;
  const uint64_t within = TIFFGetStrileOffset(own, group * plan.strips_per_group) % kCacheLine;
  return line + within / plan.sample_bytes * plan.sample_bytes;
}

// One thread's share: groups taken from the shared counter until none is
// left, decoded in place or into buffer (buffer_bytes long) through own, or
// when own is null through a handle of its own, opened unless the groups
// are all taken. A handle that cannot be opened leaves the groups to the
// others.
void decode_groups(Work& work, TiffHandle own, int* messages, unsigned char* buffer) {
  const Plan& plan = work.plan;
  if (!own && work.next.load() < plan.groups) own = open_again(work.original, messages);
  if (!own) return;
  std::vector<uint32_t> again;
  for (uint32_t group; (group = work.next.fetch_add(1)) < plan.groups;) {
    const uint32_t first = group * plan.strips_per_group * plan.rows_per_strip;
    const uint32_t count = std::min(plan.rows - first, plan.strips_per_group * plan.rows_per_strip);
    unsigned char* rows = work.sink.in_place ? work.sink.in_place(first, count)
                                             : group_place(own.get(), plan, group, buffer);
    // Rows of a group that failed whole are not worth placing.
    if (decode_group(own.get(), *messages, plan, group, rows, again) > 0)
      work.sink.place(rows, first, count);
  }
  std::lock_guard<std::mutex> hold(work.lock);
  work.failed.insert(work.failed.end(), again.begin(), again.end());
}

std::vector<uint32_t> every_strip(const Plan& plan) {
  std::vector<uint32_t> all(plan.strips);
  std::iota(all.begin(), all.end(), 0u);
  return all;
}

}  // namespace

std::vector<uint32_t> decode_strips(TIFF* tif, int threads, const RowSink& sink) {
  Work work{{}, plan_of(tif, sink.row_multiple), sink, {}, {}, {}};
  const Plan& plan = work.plan;
  if (!original_of(tif, &work.original)) return every_strip(plan);
  // An uncompressed strip costs one copy from the page cache, less than
  // opening a handle for another thread: each thread takes a few MiB.
  if (plan.uncompressed)
    threads = (int)std::min<size_t>((size_t)std::max(threads, 1),
                                    std::max<size_t>(1, (size_t)plan.rows * plan.row_bytes /
                                                            kBytesPerCopyingThread));
  uint32_t n = std::max(1u, std::min((uint32_t)std::max(threads, 1), plan.groups));
  const size_t each = sink.in_place ? 0 : buffer_bytes(plan);  // one thread's row buffer
  if (each) {
    if (each > kBufferBudget) return every_strip(plan);
    n = std::max(1u, std::min(n, (uint32_t)(kBufferBudget / each)));
  }
  // One message count per thread, each counted by that thread's handle only.
  std::vector<int> messages(n, 0);
  TiffHandle first = open_again(work.original, &messages[0]);
  if (!first || plan.row_bytes == 0) return every_strip(plan);
  // Left unwritten here: each thread faults in its own part.
  std::unique_ptr<unsigned char[]> buffers(each ? new (std::nothrow) unsigned char[n * each]
                                                : nullptr);
  if (each && !buffers) return every_strip(plan);

  // The other shares open their handles themselves, on their threads at
  // once; those a smaller crew leaves over find the groups taken.
  WorkCrew crew((int)n);
  crew.run(n, [&](size_t t) {
    decode_groups(work, t == 0 ? std::move(first) : nullptr, &messages[t],
                  buffers.get() + t * each);
  });
  std::sort(work.failed.begin(), work.failed.end());
  return std::move(work.failed);
}
