// Runs the C workload as a static Linux i386 program (bench/workloads/c_main.c with the
// workload's sources, built by gcc -m32 -static) under qemu-i386's user mode, when it is
// installed (Debian's qemu-user or qemu-user-static; scripts/setup leaves it out, as the
// bench is not run in CI and the package is about 100 MB: `apt-get install qemu-user`):
// the wall time of the whole process, qemu's start included (a few milliseconds).
#pragma once

#include <optional>
#include <string>

namespace zavik::bench {

// The path of qemu-i386 (or qemu-i386-static) on PATH; nullopt when there is none.
std::optional<std::string> FindQemu();

// The best wall time of `runs` runs of `program` under `qemu`; nullopt (with `error`) when
// a run fails.
std::optional<double> QemuSeconds(const std::string& qemu, const std::string& program, int runs, std::string& error);

}  // namespace zavik::bench
