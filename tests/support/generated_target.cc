/*
 * Runs the target generator and turns the files it leaves into structures that tests can compare.
 * generate fixes the output prefix, runs the program, then parses the truth and data files and
 * notes the image's path. The pixels are not loaded there; a test passes the path to read_tiff
 * when it needs them.
 */
#include "support/generated_target.h"

#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

GrayImage read_tiff(const std::string& path) {
  GrayImage img;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return img;
  uint32_t w = 0, h = 0;
  uint16_t bps = 0, photometric = 0, compression = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  std::vector<unsigned char> row(TIFFScanlineSize(tif));
  std::vector<uint16_t> values;
  for (uint32_t r = 0; r < h; ++r) {
    if (TIFFReadScanline(tif, row.data(), r, 0) < 0) {
      TIFFClose(tif);
      return img;
    }
    for (uint32_t c = 0; c < w; ++c) {
      // An 8-bit sample is the byte itself. A 16-bit one is copied from byte 2 * c, in the
      // machine's byte order, which libtiff has already restored. One sample per pixel is assumed.
      uint16_t v = row[c];
      if (bps == 16) std::memcpy(&v, &row[2 * c], 2);
      values.push_back(v);
    }
  }
  TIFFClose(tif);
  // The size is set only after every row was read, so a failure midway also returns width 0.
  img.width = static_cast<int>(w);
  img.height = static_cast<int>(h);
  img.bits = bps;
  img.photometric = photometric;
  img.compression = compression;
  img.value = std::move(values);
  return img;
}

// Data lines the way the reader takes them: lines starting with '#', CR or
// LF are skipped, and only the start of a line is scanned.
static DataFile parse_data(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#' && line[0] != '\r') lines.push_back(line);
  DataFile d;
  if (lines.size() < 4) return d;
  size_t i = 0;
  d.serial = lines[i++];
  d.count = static_cast<unsigned>(std::atoi(lines[i++].c_str()));
  d.width = std::atof(lines[i++].c_str());
  d.height = std::atof(lines[i++].c_str());
  // A record needs seven lines, i to i + 6: name, type, four numbers and the density or
  // modulation. With the four header lines read, i is 4 and at least 11 lines must exist. A short
  // file therefore gives fewer patches than count.
  for (unsigned n = 0; n < d.count && i + 6 < lines.size(); ++n) {
    DataPatch p;
    p.name = lines[i++];
    // Empty lines were dropped above, so there is a first character to take.
    p.type = lines[i++][0];
    p.x = std::atof(lines[i++].c_str());
    p.y = std::atof(lines[i++].c_str());
    p.w = std::atof(lines[i++].c_str());
    p.h = std::atof(lines[i++].c_str());
    if (p.type == 'c' || p.type == 'd') {
      p.density = std::atof(lines[i++].c_str());
    } else {
      p.modulation = std::atof(lines[i++].c_str());
      // The frequency is an eighth line that the loop condition does not cover, so it is checked
      // here and is 0 when absent.
      p.frequency = i < lines.size() ? std::atof(lines[i++].c_str()) : 0;
    }
    d.patches.push_back(p);
  }
  d.trailing.assign(lines.begin() + static_cast<long>(i), lines.end());
  return d;
}

RunResult run_generator(const ScratchDir& dir, const std::vector<std::string>& args) {
  // A 1000 ppi target takes over a minute to render in the sanitizer build
  // on a busy machine; only a generator that hangs should be stopped.
  return run_program_in(dir.path(), MTF_TARGET_BINARY, args, "", 600);
}

Generated generate(const ScratchDir& dir, std::vector<std::string> options) {
  // The prefix must agree with the "t_truth.txt" and "t.txt" read below.
  options.insert(options.begin(), {"-o", "t"});
  Generated g;
  g.run = run_generator(dir, options);
  g.truth = read_ground_truth(dir.read("t_truth.txt"));
  g.data = parse_data(dir.read("t.txt"));
  auto it = g.truth.item.find("image");
  // Without an "image" item the path stays empty.
  if (it != g.truth.item.end() && !it->second.empty()) g.image_path = dir.file(it->second[0]);
  return g;
}
