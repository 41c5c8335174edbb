// Source lines of a guest image: the DWARF line table of the ELF file the SDK links beside
// the image (app.elf beside app.bin), read with elfutils' libdw. Code addresses are code
// offsets (the SDK links .text at 0), so a row's address is an EIP.
//
// A row covers the addresses from its own up to the next row's of the same sequence. The
// debugger uses it to name "file:line" for an address, to set breakpoints on a line (the
// addresses where the line's statements begin), and to step by line (run until EIP
// leaves the row's line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavik {

struct SourceLine {
  std::string file;  // as the compiler named it (often an absolute path)
  int line = 0;
};

class SourceLines {
 public:
  // Reads the line table of `elfPath`; an error text, or "" when it was read (a file
  // without line information reads as empty). On an error the table is left as it was.
  std::string Load(const std::string& elfPath);
  void Clear();
  bool Empty() const { return rows_.empty(); }

  // The line of the row that covers `address`, or none.
  std::optional<SourceLine> At(uint32_t address) const;
  // "file:line" with the file's own name (no folders), or "".
  std::string Describe(uint32_t address) const;
  // Where `line` of `file` begins its statements (file matched by its whole name or by its
  // last part, "main.c"); empty when the line has no code.
  std::vector<uint32_t> AddressesOf(const std::string& file, int line) const;
  // The addresses [begin, end) of the rows that `address` lies in and that share its line:
  // a step by line runs until EIP is outside them.
  struct Range {
    uint32_t begin = 0, end = 0;
  };
  std::optional<Range> LineRange(uint32_t address) const;
  // The source files named by the table, each once.
  std::vector<std::string> Files() const;

  // One row of the table, in address order.
  struct Row {
    uint32_t address = 0;
    uint32_t end = 0;  // the next row's address in its sequence
    int file = 0;      // index into files_
    int line = 0;
    bool statement = false;
  };
  void AddRows(std::vector<Row> rows, std::vector<std::string> files);

 private:
  const Row* RowAt(uint32_t address) const;

  std::vector<Row> rows_;
  std::vector<std::string> files_;
};

// The ELF beside an image: IMAGE with the extension ".elf", when it is a regular file.
std::optional<std::string> ElfBeside(const std::string& imagePath);

// The last part of a path ("/a/b/main.c" -> "main.c").
std::string FileName(const std::string& path);

}  // namespace zavik
