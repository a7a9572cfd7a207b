#include "driver/notices.h"

void print_development_notice() {}
void print_help() {}
void print_data_rights_notice() {}
