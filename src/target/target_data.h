// The target data file reader: fills the patch table and the target-wide
// values, validates them and selects the corner patches.
#pragma once

// Reads the target data file at `path`. Sets *white and *black (density
// patches of lowest and highest density; 0 on entry) and *lowfreq (sine or
// bar patch of lowest frequency; unchanged when there is none). Returns 1 on
// success, 0 when the file cannot be opened (after printing why). Other
// problems add problem lines or end the program.
int get_target_data(const char* path, unsigned* white, unsigned* black, unsigned* lowfreq);

// Fills rs.g_test_pattern_corner from the patch table.
void define_corner_patches();
