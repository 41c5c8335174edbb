#include "console/log.h"

namespace zavik {

void Log::Prepend(std::string_view entry) {
  // Split into lines; push them bottom line first so that Line(0) is the entry's first line.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t nl = entry.find('\n', start);
    std::string_view line = entry.substr(start, nl == std::string_view::npos ? entry.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parts.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) lines_.emplace_back(*it);
  if (onPrepend) onPrepend(parts.size());
}

void Log::Clear() {
  lines_.clear();
  lines_.shrink_to_fit();
  if (onClear) onClear();
}

std::string Log::Text() const {
  size_t total = 0;
  for (const auto& l : lines_) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    out += *it;
    out += "\r\n";
  }
  return out;
}

}  // namespace zavik
