// zavik-check IMAGE [--symbols FILE]: names every encoding in the code of a ZAVIK image
// that the player does not run, reached from the entry point or from a code symbol.
// IMAGE is the flat image or the linked ELF file it is made from. An image
// with the profile marker is held to the 80386's rules, one without to the legacy rules.
// Exit status: 0 none found, 1 some found, 2 bad usage or an unreadable image.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/format.h"
#include "core/disasm_walk.h"
#include "core/profile.h"
#include "debugger/symbols.h"
#include "elf_image.h"

namespace {

namespace fs = std::filesystem;
using zavik::SymbolSpace;

constexpr std::uintmax_t MaxImageBytes = std::uintmax_t{1} << 30;

int Usage(const std::string& why) {
  if (!why.empty()) std::cerr << "zavik-check: " << why << "\n";
  std::cerr << "usage: zavik-check IMAGE [--symbols FILE]\n";
  return 2;
}

// The file's bytes, or an error text.
std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "not a regular file: " + path.string();
    return std::nullopt;
  }
  const auto size = fs::file_size(path, ec);
  if (ec || size < 24 || size > MaxImageBytes) {
    error = "not a ZAVIK image (size): " + path.string();
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  return bytes;
}

// The code the check walks: the image itself, or the image made from an ELF file (with
// the function symbols of its .text as more starting points).
struct Code {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> functionStarts;
};

std::optional<Code> ReadCode(const fs::path& path, std::string& error) {
  auto file = ReadFile(path, error);
  if (!file) return std::nullopt;
  if (zavik::check::LooksLikeElf(*file)) {
    auto elf = zavik::check::ReadElfCode(*file, error);
    if (!elf) {
      error += ": " + path.string();
      return std::nullopt;
    }
    if (elf->code.size() < 24 || std::string(elf->code.begin() + 8, elf->code.begin() + 12) != "KEME") {
      error = "an ELF file whose image is no ZAVIK image (no \"KEME\" at offset 8): " + path.string();
      return std::nullopt;
    }
    return Code{std::move(elf->code), std::move(elf->functionStarts)};
  }
  const std::vector<uint8_t>& bytes = *file;
  const std::string signature(bytes.begin() + 8, bytes.begin() + 12);
  if (signature == "ZAVI") {
    error = "a compressed image: check the image before it is compressed: " + path.string();
    return std::nullopt;
  }
  if (signature != "KEME") {
    error = "not a ZAVIK image (no \"KEME\" at offset 8): " + path.string();
    return std::nullopt;
  }
  return Code{std::move(*file), {}};
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> image;
  std::optional<fs::path> symbolFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--symbols") {
      if (++i == argc) return Usage("--symbols needs a file");
      symbolFile = argv[i];
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "usage: zavik-check IMAGE [--symbols FILE]\n";
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (image) {
      return Usage("one image at a time");
    } else {
      image = arg;
    }
  }
  if (!image) return Usage("no image given");

  std::string error;
  const auto code = ReadCode(*image, error);
  if (!code) return Usage(error);

  zavik::SymbolTable symbols;
  if (!symbolFile) symbolFile = zavik::SymbolFileBeside(*image);
  if (symbolFile) {
    if (const std::string e = symbols.Load(*symbolFile); !e.empty()) return Usage(e);
  }

  // A profile image is checked by the 80386's rules: only what the 80386 refuses is named.
  const zavik::ImageProfile marker = zavik::ReadImageProfile(code->bytes, code->bytes.size());
  if (marker.kind == zavik::ImageProfile::Kind::UnknownVersion || marker.kind == zavik::ImageProfile::Kind::BadDescriptor)
    return Usage("unsupported image profile: " + image->string() + " (" + marker.problem + ")");
  const zavik::Profile profile =
      marker.kind == zavik::ImageProfile::Kind::I386 ? zavik::Profile::I386 : zavik::Profile::Legacy;

  std::vector<uint32_t> starts{0};
  for (const auto& s : symbols.Symbols())
    if (s.space == SymbolSpace::Code) starts.push_back(s.address);
  starts.insert(starts.end(), code->functionStarts.begin(), code->functionStarts.end());

  const auto found = zavik::UnsupportedReachable(code->bytes, starts, profile);
  for (const auto& d : found) {
    const std::string where = symbols.Describe(d.address);
    std::cerr << image->string() << ": " << zavik::Hex(d.address, 8) << (where.empty() ? "" : " " + where) << " ["
              << d.BytesText() << "]: the player does not run " << d.problem << "; write instead: " << d.advice
              << "\n";
  }
  if (found.empty()) return 0;
  std::cerr << image->string() << ": " << found.size() << (found.size() == 1 ? " encoding" : " encodings")
            << " the player does not run ("
            << (profile == zavik::Profile::I386 ? "profile image, 80386 rules" : "legacy image")
            << ")\n";
  return 1;
}
