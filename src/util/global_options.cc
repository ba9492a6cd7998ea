#include "util/global_options.h"

int gopt_verbose = 0;
bool gopt_quiet = false;
