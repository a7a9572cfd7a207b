// The start-up banner, the help text and the data-rights notice; all three
// only write to standard error.
#pragma once

void print_development_notice();
void print_help();
void print_data_rights_notice();
