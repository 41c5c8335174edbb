// The console log: newest entry first, every line ended by CR LF, no length limit.
// Prepending is O(1): lines are kept in the reverse of their display order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zavik {

class Log {
 public:
  // Puts an entry in front of the log. An entry may hold several lines separated by
  // CR LF (or LF); the entry is followed by a line break.
  void Prepend(std::string_view entry);
  void Clear();

  // Number of display lines, and line `row` counted from the top (row 0 is the newest).
  size_t LineCount() const { return lines_.size(); }
  const std::string& Line(size_t row) const { return lines_[lines_.size() - 1 - row]; }
  // The whole text as shown: every line followed by CR LF, newest first. O(size).
  std::string Text() const;
  // True when the log has never held an entry since it was last emptied.
  bool Empty() const { return lines_.empty(); }

  // Tells a view what changed: `added` lines were put on top, or the log was emptied.
  std::function<void(size_t added)> onPrepend;
  std::function<void()> onClear;

 private:
  std::vector<std::string> lines_;
};

}  // namespace zavik
