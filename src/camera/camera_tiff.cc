// The in-memory TIFF of a decoded camera image: a classic TIFF header and
// one image directory built here, followed by the decoded pixels without a
// copy; libtiff reads both through client procedures.
#include "camera/camera_tiff.h"

#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct CameraTiffFile {
  std::vector<unsigned char> head;  // header, directory and resolution values
  CameraImage image;                // pixel data follow the head
  toff_t at = 0;                    // read position
  toff_t size() const { return head.size() + image.pixels.size(); }
};

// Writes the header and directory in host byte order, so the 16-bit
// samples need no swapping either way.
class HeadWriter {
 public:
  explicit HeadWriter(std::vector<unsigned char>* out) : out_(out) {}
  void u16(uint16_t v) { put(&v, 2); }
  void u32(uint32_t v) { put(&v, 4); }
  void entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    if (type == TIFF_SHORT) {
      u16((uint16_t)value);
      u16(0);
    } else {
      u32(value);
    }
  }

 private:
  void put(const void* v, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(v);
    out_->insert(out_->end(), b, b + n);
  }
  std::vector<unsigned char>* out_;
};

// Resolutions as rationals of 1/1000 pixel per inch.
constexpr uint32_t kResolutionDenominator = 1000;

std::vector<unsigned char> tiff_head(const CameraImage& image) {
  const bool resolution =
      image.ppi_x > 0 && image.ppi_y > 0 && image.ppi_x < 1e6 && image.ppi_y < 1e6;
  const uint16_t entries = resolution ? 12 : 9;
  const uint32_t directory = 8, rationals = directory + 2 + 12u * entries + 4;
  const uint32_t pixels = rationals + (resolution ? 16 : 0);
  const uint32_t strip_bytes = (uint32_t)image.pixels.size();
  std::vector<unsigned char> head;
  HeadWriter w(&head);
  w.u16(host_is_little_endian() ? 0x4949 : 0x4d4d);  // "II" or "MM"
  w.u16(42);
  w.u32(directory);
  w.u16(entries);
  w.entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, image.width);
  w.entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, image.height);
  w.entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, (uint32_t)image.bits);
  w.entry(TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE);
  w.entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_MINISBLACK);
  w.entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, pixels);
  w.entry(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 1);
  w.entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, image.height);
  w.entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1, strip_bytes);
  if (resolution) {
    w.entry(TIFFTAG_XRESOLUTION, TIFF_RATIONAL, 1, rationals);
    w.entry(TIFFTAG_YRESOLUTION, TIFF_RATIONAL, 1, rationals + 8);
    w.entry(TIFFTAG_RESOLUTIONUNIT, TIFF_SHORT, 1, RESUNIT_INCH);
  }
  w.u32(0);  // no further directory
  if (resolution) {
    w.u32((uint32_t)std::lround(image.ppi_x * kResolutionDenominator));
    w.u32(kResolutionDenominator);
    w.u32((uint32_t)std::lround(image.ppi_y * kResolutionDenominator));
    w.u32(kResolutionDenominator);
  }
  return head;
}

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t n) {
  CameraTiffFile* f = static_cast<CameraTiffFile*>(h);
  if (n < 0) return -1;
  unsigned char* to = static_cast<unsigned char*>(buf);
  tmsize_t done = 0;
  while (done < n && f->at < f->size()) {
    const bool in_head = f->at < f->head.size();
    const unsigned char* from =
        in_head ? f->head.data() + f->at : f->image.pixels.data() + (f->at - f->head.size());
    const toff_t left = in_head ? f->head.size() - f->at : f->size() - f->at;
    const toff_t count = (toff_t)(n - done) < left ? (toff_t)(n - done) : left;
    memcpy(to + done, from, count);
    done += (tmsize_t)count;
    f->at += count;
  }
  return done;
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  CameraTiffFile* f = static_cast<CameraTiffFile*>(h);
  const toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size() : 0;
  f->at = base + offset;
  return f->at;
}

int close_proc(thandle_t h) {
  delete static_cast<CameraTiffFile*>(h);
  return 0;
}

toff_t size_proc(thandle_t h) { return static_cast<CameraTiffFile*>(h)->size(); }

}  // namespace

TIFF* open_camera_tiff(const char* name, CameraImage&& image) {
  CameraTiffFile* file = new CameraTiffFile;
  file->head = tiff_head(image);
  file->image = std::move(image);
  // From here on TIFFClose frees the file through close_proc; a failed open
  // does not call it.
  TIFF* tif = TIFFClientOpen(name, "rm", file, read_proc, write_proc, seek_proc, close_proc,
                             size_proc, nullptr, nullptr);
  if (!tif) delete file;
  return tif;
}

TIFF* open_camera_image(const char* name, unsigned max_side, std::string* error) {
  error->clear();
  CameraImage image;
  if (read_camera_image(name, max_side, &image, error) != CameraRead::kRead) return nullptr;
  return open_camera_tiff(name, std::move(image));
}
