// The program version shown in the banner and in the report header.
#pragma once

constexpr const char kMtfVersion[] = "6.6";
