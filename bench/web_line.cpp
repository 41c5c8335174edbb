#include "web_line.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace zavik::bench {

namespace {

struct ClosePipe {
  void operator()(FILE* f) const { pclose(f); }
};

// A word for a shell command line: the build's own paths, quoted.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

void PrintWebResult(const std::string& image, uint32_t halt, double nativeMips) {
#if defined(ZAVIK_WEB_SITE) && defined(ZAVIK_WEB_MODULES) && defined(ZAVIK_WEB_BENCH_SCRIPT)
  const std::string command = std::string("node ") + Quoted(ZAVIK_WEB_BENCH_SCRIPT) + " --site " +
                              Quoted(ZAVIK_WEB_SITE) + " --modules " + Quoted(ZAVIK_WEB_MODULES) + " --image " +
                              Quoted(image) + " --halt " + std::to_string(halt) + " 2>&1";
  const std::unique_ptr<FILE, ClosePipe> pipe(popen(command.c_str(), "r"));
  std::string output;
  if (pipe) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe.get())) output += buf;
  }
  double webMips = 0;
  const size_t at = output.find("mips=");
  if (at != std::string::npos) webMips = std::atof(output.c_str() + at + 5);
  if (webMips <= 0) {
    std::printf("(the web line: the browser run failed: %s)\n", output.c_str());
    return;
  }
  std::printf("RESULT web c_workload_mips=%.1f native_player_mips=%.1f ratio=%.3f\n", webMips, nativeMips,
              nativeMips > 0 ? webMips / nativeMips : 0);
#else
  (void)image;
  (void)halt;
  (void)nativeMips;
  std::printf("(the web line needs the browser build: configure with -DZAVIK_WEB=ON)\n");
#endif
}

}  // namespace zavik::bench
