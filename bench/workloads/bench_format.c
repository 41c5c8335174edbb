/* The format test workload under its own name, so that the benchmark links all of them. */
#define WORKLOAD workload_format
#include "format.c"
