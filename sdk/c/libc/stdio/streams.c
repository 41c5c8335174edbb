/* stdout and stderr. */
#include <stdio.h>

#include "streams.h"

static struct __zavik_file standard_output = {1};
static struct __zavik_file standard_error = {2};

#undef stdout
#undef stderr
FILE *const stdout = &standard_output;
FILE *const stderr = &standard_error;
