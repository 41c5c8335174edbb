/* The sort test workload under its own name, so that the benchmark links all of them. */
#define WORKLOAD workload_sort
#include "sort.c"
