/*
 * Answers the requests of the running program without a screen or a user. Questions get answers
 * set beforehand, while boxes, sounds and opened documents are noted in records and counters that
 * can be read afterwards. Starting a process is the exception, as it really launches one.
 */
#include "host/headless/headless_host.h"

#include <QProcess>
#include <QStringList>
#include <iostream>

#include "host/qt/window_font.h"

namespace zavik {

// Puts a text on a single line of the log: "a\r\nb" becomes "a | b", and a lone carriage return
// vanishes.
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') {
      out += " | ";
      continue;
    }
    out += text[i];
  }
  return out;
}

// Messages go to the error stream by default; a null pointer silences them.
HeadlessHost::HeadlessHost() : messages(&std::cerr) {}

// Appends to one of the records; past the bound, the older half gives way, so that the
// record neither grows nor moves once it is full.
void HeadlessHost::Note(std::vector<std::string>& record, const std::string& what) {
  if (!keepRecords) return;
  if (record.size() >= KeptHappenings)
    record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(KeptHappenings / 2));
  record.push_back(what);
}

bool HeadlessHost::MessageBox(const std::string& text, BoxIcon, BoxButtons buttons) {
  Note(boxes, text);
  if (messages) *messages << "box: " << OneLine(text) << std::endl;
  // A box with only an OK button leaves no choice, so answerYes decides just the others.
  return buttons == BoxButtons::Ok ? true : answerYes;
}

std::optional<std::string> HeadlessHost::ChooseFile(const std::string&, const std::string&, std::string&) {
  // Each call uses up one prepared path, in order; once they run out, no file is chosen.
  if (choices.empty()) return std::nullopt;
  std::string path = choices.front();
  choices.pop_front();
  return path;
}

void HeadlessHost::ProcessEvents() {
  ++processEventsCalls;
}

void HeadlessHost::PlayLooping(const std::string& path) {
  Note(played, path);
  soundLooping = true;
}

void HeadlessHost::StopSound() {
  ++soundStops;
  soundLooping = false;
}

bool HeadlessHost::StartProcess(const std::string& program, const std::vector<std::string>& args,
                                std::string& error) {
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  // The process is detached: success means that it started, and nothing here waits for it or
  // learns its exit code.
  if (!QProcess::startDetached(QString::fromStdString(program), list)) {
    error = program + ": cannot be started";
    return false;
  }
  return true;
}

int HeadlessHost::OpenDocument(const std::string& path, const std::string&) {
  // The path is only noted and logged; no document is opened.
  Note(opened, path);
  if (messages) *messages << "open: " << path << std::endl;
  return 33;
}

const GlyphRenderer& HeadlessHost::WindowFont() {
  // The font is made on first use and kept, so later calls return the same object.
  if (!font_) font_ = std::make_unique<QtWindowFont>();
  return *font_;
}

std::unique_ptr<HostWindow> HeadlessHost::CreateWindow(int) { return std::make_unique<HeadlessWindow>(); }

// Only records the outcome; a second call would overwrite the first status and reason.
void HeadlessHost::ProgramEnded(int status, const std::string& reason) {
  ended = true;
  endStatus = status;
  endReason = reason;
}

}  // namespace zavik
