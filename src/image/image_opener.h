// The reader of image files the core does not decode itself (camera PNG
// and JPEG files), installed by a companion program before its runs; mtf
// installs none. Every reader of image files in the core asks it first.
#pragma once

#include <string>

typedef struct tiff TIFF;

// Opens a file as a TIFF handle of its gray values. Returns null with
// *error empty for a file it does not take, null with a one-line reason
// naming the file for one it takes but cannot read.
using ImageOpener = TIFF* (*)(const char* name, unsigned max_side, std::string* error);

// Installs the opener (null removes it).
void set_image_opener(ImageOpener opener);

// Opens `name` through the installed opener; null with *error empty when
// none is installed or it does not take the file.
TIFF* open_through_image_opener(const char* name, unsigned max_side, std::string* error);
