// zavik-check IMAGE [--symbols FILE]: names every encoding in the code of a ZAVIK image
// that the player does not run, reached from the entry point or from a code symbol. For an
// image with the profile marker that is what the 80386 refuses.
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

namespace {

namespace fs = std::filesystem;
using zavik::SymbolSpace;

constexpr std::uintmax_t MaxImageBytes = std::uintmax_t{1} << 30;

int Usage(const std::string& why) {
  if (!why.empty()) std::cerr << "zavik-check: " << why << "\n";
  std::cerr << "usage: zavik-check IMAGE [--symbols FILE]\n";
  return 2;
}

// The image's bytes, or an error text.
std::optional<std::vector<uint8_t>> ReadImage(const fs::path& path, std::string& error) {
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
  const std::string signature(bytes.begin() + 8, bytes.begin() + 12);
  if (signature == "ZAVI") {
    error = "a compressed image: check the image before it is compressed: " + path.string();
    return std::nullopt;
  }
  if (signature != "KEME") {
    error = "not a ZAVIK image (no \"KEME\" at offset 8): " + path.string();
    return std::nullopt;
  }
  return bytes;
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
  const auto code = ReadImage(*image, error);
  if (!code) return Usage(error);

  zavik::SymbolTable symbols;
  if (!symbolFile) symbolFile = zavik::SymbolFileBeside(*image);
  if (symbolFile) {
    if (const std::string e = symbols.Load(*symbolFile); !e.empty()) return Usage(e);
  }

  // A profile image is checked by the 80386's rules: only what the 80386 refuses is named.
  const zavik::ImageProfile marker = zavik::ReadImageProfile(*code, code->size());
  if (marker.kind == zavik::ImageProfile::Kind::UnknownVersion || marker.kind == zavik::ImageProfile::Kind::BadDescriptor)
    return Usage("unsupported image profile: " + image->string() + " (" + marker.problem + ")");
  const zavik::Profile profile =
      marker.kind == zavik::ImageProfile::Kind::I386 ? zavik::Profile::I386 : zavik::Profile::Legacy;

  std::vector<uint32_t> starts{0};
  for (const auto& s : symbols.Symbols())
    if (s.space == SymbolSpace::Code) starts.push_back(s.address);

  const auto found = zavik::UnsupportedReachable(*code, starts, profile);
  for (const auto& d : found) {
    const std::string where = symbols.Describe(d.address);
    std::cerr << image->string() << ": " << zavik::Hex(d.address, 8) << (where.empty() ? "" : " " + where) << " ["
              << d.BytesText() << "]: the player does not run " << d.problem << "; write instead: " << d.advice
              << "\n";
  }
  if (found.empty()) return 0;
  std::cerr << image->string() << ": " << found.size() << (found.size() == 1 ? " encoding" : " encodings")
            << " the player does not run\n";
  return 1;
}
