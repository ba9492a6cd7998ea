/*
 * Gives the shared options their startup values: zero, off or empty.
 */
#include "util/global_options.h"

int gopt_verbose = 0;
bool gopt_check_output = false;
std::string gopt_filetype;
bool gopt_quiet = false;
