/*
 * Takes report pages apart with outside tools so tests can check them: base64 run through the
 * shell turns a page's embedded picture into PNG bytes, libpng turns such bytes into pixels, and
 * xmllint judges an XML file. Failures come back as empty results or a message.
 */
#include "page_support.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "support/harness.h"

std::string embedded_png(const std::string& page) {
  const std::string key = "src=\"data:image/png;base64,";
  const size_t at = page.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  ScratchDir dir;
  dir.write("b64.txt", page.substr(from, page.find('"', from) - from));
  const std::string cmd = "base64 -d '" + dir.file("b64.txt") + "' > '" + dir.file("pic.png") + "'";
  return system(cmd.c_str()) == 0 ? dir.read("pic.png") : "";
}

RgbImage decode_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return RgbImage();
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 asks libpng for tightly packed rows, which is how the buffer was sized.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return RgbImage();
  out.width = (int)image.width;
  out.height = (int)image.height;
  return out;
}

std::string xml_complaints(const std::string& path) {
  const std::string cmd = "xmllint --noout '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "cannot run xmllint";
  std::string messages;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) messages += buf;
  // The output has been read to its end, so xmllint cannot block on a full pipe while pclose
  // waits.
  const int status = pclose(p);
  return status == 0 ? ""
                     : "xmllint (Debian package libxml2-utils) rejects " + path + ":\n" + messages;
}
