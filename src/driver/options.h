// Run options: the streamlined command line and the option menu.
#pragma once

// Reads the command line (10 or more arguments: streamlined mode, names and
// corners filled in) and the option line from standard input. Writes the
// option fields of the run state; ends the program on an invalid option or
// a conflict between options.
void get_switches(int argc, char** argv, char* image_filename, char* data_filename);
