/* The crc32 test workload under its own name, so that the benchmark links all of them. */
#define WORKLOAD workload_crc32
#include "crc32.c"
