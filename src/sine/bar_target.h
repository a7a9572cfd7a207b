// Bar-target specifics: the polarity test of the bar patterns.
#pragma once

// Checks the polarity of the bar pattern of lowest frequency.
void test_for_bar_target_polarity(unsigned lowfreq);
