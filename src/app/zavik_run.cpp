#include "host/headless/runner.h"

int main(int argc, char** argv) { return zavik::RunHeadless(argc, argv); }
