// Units and constants shared by every floor.
#pragma once

constexpr double kMmPerInch = 25.4;  // exact, by the definition of the inch
constexpr double kPi = 3.14159265358979323846;
