// How much an image file may make its reader allocate, checked once the
// reader knows the declared size and before it allocates anything: a cap
// on the pixels, and the declared samples against the most the file's
// bytes can decode to in its coding.
#pragma once

#include <cstdint>
#include <string>

typedef struct tiff TIFF;

// Pixels an image may have unless a program raises the cap: over 500
// million, more than a scan of a whole A3 page at 1500 ppi, but less than
// half the largest sides allow (32767 x 32767), so that an image declaring
// them costs no gigabytes before it is refused.
constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 29;

// Sets the cap (at least 1); `raise_hint`, when not empty, is added to the
// refusal of an image above it (how the program raises the cap).
void set_pixel_budget(uint64_t max_pixels, const std::string& raise_hint);
uint64_t max_pixels();

// How the samples are stored, for the most bytes one stored byte can become.
enum class StoredCoding {
  kPlain,        // samples as they are: one byte each
  kPackBits,     // 64: a 2-byte run of 128 bytes
  kLzw,          // 2731: a 12-bit code stands for at most 4096 bytes
  kDeflate,      // 1032: a 258-byte match takes at least 2 bits
  kHuffmanJpeg,  // 512 samples: a block of 64 takes at least 1 bit
  kUnbounded,    // codings without a useful bound (arithmetic, zstd): the cap alone
};

// Why an image of cols x rows pixels is over the pixel cap: "" when it is not.
std::string pixel_cap_refusal(unsigned cols, unsigned rows);

// Why an image of cols x rows pixels, whose stored samples decode to
// `decoded` bytes (`decoded` samples for JPEG), cannot come from
// `file_bytes` bytes stored with `coding`: "" when it can.
std::string size_refusal(unsigned cols, unsigned rows, uint64_t decoded, uint64_t file_bytes,
                         StoredCoding coding);

// The first of the two refusals, "" when neither applies. The reasons do
// not name the file.
std::string budget_refusal(unsigned cols, unsigned rows, uint64_t decoded, uint64_t file_bytes,
                           StoredCoding coding);

// budget_refusal for an open TIFF of cols x rows pixels: its rows' bytes
// against the bytes of the file it reads, in the file's compression.
std::string tiff_budget_refusal(TIFF* tif, unsigned cols, unsigned rows);
