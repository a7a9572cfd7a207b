// What the tests read back from report pages: the PNG embedded in a page and
// PNG files as RGB pixels.
#pragma once

#include <string>

#include "report/png_image.h"

// The PNG file embedded in a page's picture, decoded by coreutils' base64
// (a decoder apart from the page writer's encoder); "" when there is none.
std::string embedded_png(const std::string& page);

// The pixels of a PNG file held in memory; an empty image when libpng
// cannot read it.
RgbImage decode_png(const std::string& bytes);

// What xmllint --noout says about the file at `path`: "" when it parses as
// well-formed XML, its messages (or the shell's, without xmllint) otherwise.
std::string xml_complaints(const std::string& path);
