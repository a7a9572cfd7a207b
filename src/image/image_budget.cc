// The pixel cap of the running program and the bounds of the codings.
#include "image/image_budget.h"

#include <tiffio.h>

// Image sizes are judged by two independent tests, a pixel cap shared by the whole program and a
// bound on what the file's bytes can decode to. Refusals are returned as text, with an empty
// string meaning accepted, so callers decide how to report them. The TIFF entry point gathers its
// numbers from the open file and passes them through the same two tests.
static uint64_t budget_pixels = kDefaultMaxPixels;
static std::string budget_hint;

void set_pixel_budget(uint64_t max_pixels, const std::string& raise_hint) {
  budget_pixels = max_pixels > 0 ? max_pixels : 1;
  budget_hint = raise_hint;
}

uint64_t max_pixels() { return budget_pixels; }

// The most bytes (samples for JPEG) one stored byte decodes to; 0 for none.
static uint64_t expansion(StoredCoding coding) {
  switch (coding) {
    case StoredCoding::kPlain:
      return 1;
    case StoredCoding::kPackBits:
      return 64;
    case StoredCoding::kLzw:
      return 2731;
    case StoredCoding::kDeflate:
      return 1032;
    case StoredCoding::kHuffmanJpeg:
      return 512;
    case StoredCoding::kUnbounded:
      break;
  }
  // Zero tells size_refusal that no bound exists, which leaves such codings to the pixel cap.
  return 0;
}

// Headers, tables and the end of a stream may decode to a little more than
// their ratio says; no bomb fits in this.
static constexpr uint64_t kSlackBytes = 4096;

std::string pixel_cap_refusal(unsigned cols, unsigned rows) {
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass.
  if ((uint64_t)cols * rows <= budget_pixels) return "";
  return "an image of " + std::to_string(cols) + " x " + std::to_string(rows) +
         " pixels is more than the " + std::to_string(budget_pixels) + " pixels allowed" +
         (budget_hint.empty() ? "" : " (" + budget_hint + ")");
}

std::string size_refusal(unsigned cols, unsigned rows, uint64_t decoded, uint64_t file_bytes,
                         StoredCoding coding) {
  const uint64_t ratio = expansion(coding);
  // Refuses when decoded exceeds kSlackBytes + ratio * file_bytes, written as a division so the
  // product cannot overflow. For 1000 plain bytes, 5096 decoded gives 999 and passes, while 5097
  // gives 1000 and is refused. The slack test comes first to keep the unsigned subtraction from
  // wrapping.
  if (ratio == 0 || decoded <= kSlackBytes || (decoded - kSlackBytes - 1) / ratio < file_bytes)
    return "";
  if (coding == StoredCoding::kPlain) return "shorter than its " + std::to_string(rows) + " rows";
  return "declares " + std::to_string(cols) + " x " + std::to_string(rows) +
         " pixels, more than its " + std::to_string(file_bytes) + " bytes can hold";
}

std::string budget_refusal(unsigned cols, unsigned rows, uint64_t decoded, uint64_t file_bytes,
                           StoredCoding coding) {
  // The cap's reason takes precedence when both tests would refuse.
  const std::string over = pixel_cap_refusal(cols, rows);
  return over.empty() ? size_refusal(cols, rows, decoded, file_bytes, coding) : over;
}

static StoredCoding tiff_coding(TIFF* tif) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  switch (compression) {
    case COMPRESSION_NONE:
      return StoredCoding::kPlain;
    case COMPRESSION_PACKBITS:
      return StoredCoding::kPackBits;
    case COMPRESSION_LZW:
      return StoredCoding::kLzw;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return StoredCoding::kDeflate;
    default:
      // JPEG inside a TIFF also ends up here, so it is held to the pixel cap alone.
      return StoredCoding::kUnbounded;
  }
}

std::string tiff_budget_refusal(TIFF* tif, unsigned cols, unsigned rows) {
  const tmsize_t line = TIFFScanlineSize(tif);
  // An unusable line size becomes 0 decoded bytes, which passes the size test; the pixel cap still
  // applies.
  const uint64_t decoded = line > 0 ? (uint64_t)line * rows : 0;
  // Asks the handle's own size callback, so the whole file counts, headers included.
  const uint64_t file_bytes = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  return budget_refusal(cols, rows, decoded, file_bytes, tiff_coding(tif));
}
