// The per-image run loop.
#pragma once

// Program entry: banner, options, then one pass per image until the
// operator stops. Never returns; ends through mtfexit.
[[noreturn]] void run_program(int argc, char** argv);
