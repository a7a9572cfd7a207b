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
#include <system_error>
#include <thread>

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

// True when both handles read the same file (not merely files of one name).
bool same_file(TIFF* a, TIFF* b) {
  struct stat sa, sb;
  return TIFFFileno(a) >= 0 && TIFFFileno(b) >= 0 && fstat(TIFFFileno(a), &sa) == 0 &&
         fstat(TIFFFileno(b), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Opens the file of tif again with silent handlers counting into *messages;
// null when it cannot be opened or is not tif's file with the same image.
TiffHandle open_again(TIFF* tif, int* messages) {
  if (TIFFFileno(tif) < 0) return nullptr;  // a handle on memory has no file to open
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, count_message, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, count_message, messages);
  // "m": read, not mapped, so the file never adds to the program's memory.
  TiffHandle again(TIFFOpenExt(TIFFFileName(tif), "rm", options));
  TIFFOpenOptionsFree(options);
  if (!again) return nullptr;
  uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  uint16_t c0 = 0, c1 = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w0);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h0);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c0);
  TIFFGetField(again.get(), TIFFTAG_IMAGEWIDTH, &w1);
  TIFFGetField(again.get(), TIFFTAG_IMAGELENGTH, &h1);
  TIFFGetFieldDefaulted(again.get(), TIFFTAG_COMPRESSION, &c1);
  if (!same_file(tif, again.get()) || w0 != w1 || h0 != h1 || c0 != c1 ||
      TIFFNumberOfStrips(tif) != TIFFNumberOfStrips(again.get()) ||
      TIFFScanlineSize(tif) != TIFFScanlineSize(again.get()))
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
  TIFF* tif;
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
// left, decoded in place or into buffer (buffer_bytes long).
void decode_groups(Work& work, TiffHandle own, int* messages, unsigned char* buffer) {
  const Plan& plan = work.plan;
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
  Work work{tif, plan_of(tif, sink.row_multiple), sink, {}, {}, {}};
  const Plan& plan = work.plan;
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
  TiffHandle first = open_again(tif, &messages[0]);
  if (!first || plan.row_bytes == 0) return every_strip(plan);
  // Left unwritten here: each thread faults in its own part.
  std::unique_ptr<unsigned char[]> buffers(each ? new (std::nothrow) unsigned char[n * each]
                                                : nullptr);
  if (each && !buffers) return every_strip(plan);

  std::vector<std::thread> helpers;
  for (uint32_t t = 1; t < n; t++) {
    TiffHandle own = open_again(tif, &messages[t]);
    if (!own) break;
    try {
      helpers.emplace_back(decode_groups, std::ref(work), std::move(own), &messages[t],
                           buffers.get() + t * each);
    } catch (const std::system_error&) {
      break;  // fewer threads then; the counter hands their groups to the others
    }
  }
  decode_groups(work, std::move(first), &messages[0], buffers.get());
  for (std::thread& h : helpers) h.join();
  std::sort(work.failed.begin(), work.failed.end());
  return std::move(work.failed);
}
