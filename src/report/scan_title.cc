/*
 * Turns an image path into display text by lexical std::filesystem::path operations, without
 * reading the disk.
 */
#include "report/scan_title.h"

#include <filesystem>

std::string scan_file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string scan_path(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}
