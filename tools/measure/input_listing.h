// The scans a batch's command line names. A file given is a scan as it is
// named; a folder given stands for the images in it (in its sub-folders too
// with -r), told by their first bytes, never by their names: a raw scan has
// no signature, so none is ever taken from a folder. A file that is the
// data file of another scan of the batch is never a scan itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// A file as its device and inode: two names of one file are one entry.
using FileEntry = std::pair<dev_t, ino_t>;

struct ListingRules {
  bool recursive = false;      // -r: descend into the sub-folders of a folder given
  bool raw = false;            // --raw: a file given that is no image is a raw scan
  std::string data_file;       // --data FILE; "" for NAME.txt beside each scan
  // Folders a walk does not enter (the output folder) and files it does not
  // take (the files an earlier batch wrote there).
  std::vector<FileEntry> excluded;
};

struct InputListing {
  std::vector<std::string> scans;    // command-line order; a folder's in byte order of their names
  std::vector<std::string> skipped;  // neither scan nor data file, in the same order
  std::vector<std::string> errors;   // one line per folder that cannot be read
};

InputListing list_inputs(const std::vector<std::string>& arguments, const ListingRules& rules);

// The data file of `image`: `data_option` when given, else NAME.txt beside
// NAME.EXT.
std::string data_file_of(const std::string& image, const std::string& data_option);
