// Bar-target specifics: the polarity test of the bar patterns.
#pragma once

// Checks the polarity of the bar pattern of lowest frequency: the white space
// left of its first bar must read brighter than the middle of that bar. Writes
// a warning to standard output and the report file when it does not; the run
// goes on. Windows are clipped at the image border.
void test_for_bar_target_polarity(unsigned lowfreq);
