// The program version shown in the banner and in the report header.
#pragma once

// MTF_VERSION comes from the build, the version of the CMake project.
constexpr const char kMtfVersion[] = MTF_VERSION;
