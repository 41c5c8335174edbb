/*
 * Maps code addresses to source lines and back, from the line tables in an ELF file's DWARF data.
 * Load reads the rows, gives each an end as well as a start, and passes them to AddRows, which
 * keeps them sorted by address. The lookups go through RowAt, a binary search that relies on that
 * order. A build without libdw still has the lookups, but Load just returns a message.
 */
#include "debugger/source_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifdef ZAVIK_HAVE_LIBDW
#include <elfutils/libdw.h>
#endif

namespace zavik {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "dir/guest.bin" looks for "dir/guest.elf". The error code overload keeps a file system error
// from throwing; it counts as no file.
std::optional<std::string> ElfBeside(const std::string& imagePath) {
  std::filesystem::path elf(imagePath);
  elf.replace_extension(".elf");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(elf, ec)) return std::nullopt;
  return elf.string();
}

namespace {

#ifdef ZAVIK_HAVE_LIBDW

// The descriptor and the libdw handle of one file, both let go at the end.
class DwarfFile {
 public:
  explicit DwarfFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // Stays null when libdw finds no DWARF data, which Load tells apart from a file that did not
    // open.
    if (fd_ >= 0) dw_ = dwarf_begin(fd_, DWARF_C_READ);
  }
  // The handle goes first, as it works on the descriptor closed after it.
  ~DwarfFile() {
    if (dw_) dwarf_end(dw_);
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would end the same handle and close the same descriptor twice.
  DwarfFile(const DwarfFile&) = delete;
  DwarfFile& operator=(const DwarfFile&) = delete;
  bool Opened() const { return fd_ >= 0; }
  Dwarf* get() const { return dw_; }

 private:
  int fd_ = -1;
  Dwarf* dw_ = nullptr;
};

// The rows of every compilation unit's line table.
void ReadRows(Dwarf* dw, std::vector<SourceLines::Row>& rows, std::vector<std::string>& files) {
  std::map<std::string, int> fileIndex;
  Dwarf_Off offset = 0, next = 0;
  size_t headerSize = 0;
  while (dwarf_nextcu(dw, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
    Dwarf_Die die;
    Dwarf_Lines* lines = nullptr;
    size_t count = 0;
    // The unit's first entry follows its header, hence the sum. A unit without a line table is
    // skipped and the walk goes on.
    if (dwarf_offdie(dw, offset + headerSize, &die) && dwarf_getsrclines(&die, &lines, &count) == 0) {
      std::vector<SourceLines::Row> unit;
      for (size_t i = 0; i < count; ++i) {
        Dwarf_Line* line = dwarf_onesrcline(lines, i);
        Dwarf_Addr address = 0;
        int number = 0;
        bool statement = false, endSequence = false;
        dwarf_lineaddr(line, &address);
        dwarf_lineno(line, &number);
        dwarf_linebeginstatement(line, &statement);
        dwarf_lineendsequence(line, &endSequence);
        const char* src = dwarf_linesrc(line, nullptr, nullptr);
        // A row lasts until the next one begins, and 0 marks an end not yet known. This runs
        // before the skip below, so that an end-of-sequence row closes the last row without adding
        // one: 0x10, 0x14 and an end at 0x20 give 0x10-0x14 and 0x14-0x20.
        if (!unit.empty() && unit.back().end == 0) unit.back().end = static_cast<uint32_t>(address);
        if (endSequence || !src || address > UINT32_MAX) continue;
        const auto [it, added] = fileIndex.emplace(src, static_cast<int>(files.size()));
        if (added) files.emplace_back(src);
        unit.push_back({static_cast<uint32_t>(address), 0, it->second, number, statement});
      }
      // Drops rows that cover no address: the first of two at the same address, or one that was
      // not closed.
      for (SourceLines::Row& r : unit)
        if (r.end > r.address) rows.push_back(r);
    }
    offset = next;
  }
}

#endif

}  // namespace

// Returns "" on success, else the message to show. The old rows are cleared after the new ones are
// read, so a file that fails to open leaves them in place.
std::string SourceLines::Load(const std::string& elfPath) {
#ifdef ZAVIK_HAVE_LIBDW
  const DwarfFile file(elfPath);
  if (!file.Opened()) return "cannot open " + elfPath;
  if (!file.get()) return elfPath + " has no debug information";
  std::vector<Row> rows;
  std::vector<std::string> files;
  ReadRows(file.get(), rows, files);
  Clear();
  AddRows(std::move(rows), std::move(files));
  return "";
#else
  return "this build reads no DWARF: " + elfPath;
#endif
}

void SourceLines::Clear() {
  rows_.clear();
  files_.clear();
}

void SourceLines::AddRows(std::vector<Row> rows, std::vector<std::string> files) {
  // The rows count their files from 0, so they are shifted past the files already held: with three
  // there, file 0 becomes 3.
  const int base = static_cast<int>(files_.size());
  for (Row& r : rows) r.file += base;
  files_.insert(files_.end(), files.begin(), files.end());
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.address < b.address; });
}

// Steps back from the first row that starts after the address, then checks the end, as there can
// be gaps. With rows 0x10-0x14 and 0x20-0x24, 0x12 finds the first and 0x18 finds none.
const SourceLines::Row* SourceLines::RowAt(uint32_t address) const {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), address,
                             [](uint32_t a, const Row& r) { return a < r.address; });
  if (it == rows_.begin()) return nullptr;
  --it;
  return address < it->end ? &*it : nullptr;
}

std::optional<SourceLine> SourceLines::At(uint32_t address) const {
  const Row* r = RowAt(address);
  if (!r) return std::nullopt;
  return SourceLine{files_[static_cast<size_t>(r->file)], r->line};
}

std::string SourceLines::Describe(uint32_t address) const {
  const auto line = At(address);
  return line ? FileName(line->file) + ":" + std::to_string(line->line) : "";
}

// Gives the addresses where a breakpoint on the line can go. The file may be the full path as
// recorded or just its last part.
std::vector<uint32_t> SourceLines::AddressesOf(const std::string& file, int line) const {
  std::vector<uint32_t> out;
  for (const Row& r : rows_) {
    if (r.line != line || !r.statement) continue;
    const std::string& name = files_[static_cast<size_t>(r.file)];
    if (name != file && FileName(name) != file) continue;
    // Only where the line begins: a row right after one of the same line continues it.
    const Row* before = r.address > 0 ? RowAt(r.address - 1) : nullptr;
    if (before && before->line == line && before->file == r.file) continue;
    out.push_back(r.address);
  }
  return out;
}

// Widens the row at the address in both directions. RowAt returns a row that contains the address
// asked for, so each step moves the border and the loops end; a gap or another line stops them.
std::optional<SourceLines::Range> SourceLines::LineRange(uint32_t address) const {
  const Row* r = RowAt(address);
  if (!r) return std::nullopt;
  Range range{r->address, r->end};
  // The neighbouring rows of the same line join it.
  for (const Row* b = RowAt(range.begin - 1); range.begin > 0 && b && b->line == r->line && b->file == r->file;
       b = range.begin > 0 ? RowAt(range.begin - 1) : nullptr)
    range.begin = b->address;
  for (const Row* a = RowAt(range.end); a && a->line == r->line && a->file == r->file; a = RowAt(range.end))
    range.end = a->end;
  return range;
}

std::vector<std::string> SourceLines::Files() const { return files_; }

}  // namespace zavik
