// State of the guest system services: the dispatcher's flags, the signal definitions and
// the mouse state they use, the signal buffer and the handler and wait state, the guest
// timer and clock, tones, module handles, the random generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zavik {

class Archive;

// One signal definition (SignalDefine): events of class `kind` with codes first to
// first + span become the signals base + (code - first).
struct SignalDefEntry {
  uint32_t kind = 0;
  uint32_t first = 0;
  uint32_t aux = 0;
  uint32_t base = 0;
  uint32_t span = 0;

  void Serialize(Archive& ar);
};

inline constexpr int SignalDefEntries = 4096;

struct SignalBufferState {
  int32_t Base = 0;
  int32_t Size = 0;
  uint32_t EndMark = 0;
  uint32_t RewindCode = 0;
  int32_t WritePos = 0;
  int32_t Pending = 0;

  void Serialize(Archive& ar);
};

struct ModuleEntry {
  int32_t Size = 0;
  int32_t BufOffset = 0;
  int32_t BufLength = 0;
  uint32_t Mode = 0;
  int32_t FilePos = 0;
  bool Mapped = false;
  std::string Path;  // host path (UTF-8); "" when none
  // The path was named by the application (not picked by the user): it is never opened
  // through a link.
  bool Named = false;

  void Serialize(Archive& ar);
};

// The player's uniform pseudo-random generator in [0, 1), with a fixed start: the same
// sequence follows every start of the program.
class UniformRandom {
 public:
  double Next();
  // The generator's whole state.
  void Serialize(Archive& ar);

 private:
  uint64_t state_ = 0x853C49E6748FEA9BULL;
};

struct Services {
  // Dispatcher (API gate).
  bool LibraryInited = false;
  bool DataMapped = false;
  bool ResumePending = false;
  bool ReturnPending = false;

  // Signals: the definitions (the table ends at the first entry of kind 0), the code
  // prefix of the mouse events, and the mouse position the position signals carry
  // (relative to the content origin).
  std::vector<SignalDefEntry> SignalDefTable = std::vector<SignalDefEntry>(SignalDefEntries);
  uint32_t MouseCodePrefix = 0;
  int32_t lastX = 0;
  int32_t lastY = 0;
  SignalBufferState SignalBuffer;
  uint32_t HandlerEip = 0;
  uint32_t HandlerCs = 0;
  int32_t HandlerCredit = 0;
  int WaitMode = 0;
  double WaitCount = 0;

  // Guest timer and millisecond clock.
  int32_t ClockMs = 0;
  int32_t TimerDue = 0;
  bool TimerArmed = false;
  uint32_t TimerSignal = 0;
  bool TimerDiffAccepted = false;
  // The clock keeps counting past midnight: the last reading of the time of day (ms), and
  // the whole days added since the first one.
  int64_t LastTimeOfDayMs = -1;
  int64_t ClockDays = 0;

  // Tones.
  std::vector<int16_t> WaveTable;  // empty until the first tone file write
  int32_t LastTone = 0;
  bool ToneLooping = false;
  bool ToneFileMade = false;
  // The file at the tone path is the one the player last created, whole.
  bool ToneFileReady = false;

  // Module handles 0x200, 0x210, ..., 0x3F0.
  std::array<ModuleEntry, 32> ModuleTable;

  UniformRandom Random;

  // The saved services, in three parts as the state keeps them. The dispatcher's flags,
  // the signal buffer, the handler and wait state, the timer and clock, the tone and the
  // random generator; the timer's due time is saved relative to the clock, so that a run
  // that goes on from another clock fires it as many milliseconds later. Not the wave
  // table (a constant, built again when needed) nor ToneFileReady (a loaded state's tone
  // file is written anew).
  void Serialize(Archive& ar);
  // The module handles.
  void SerializeModules(Archive& ar);
  // The signal definitions (the whole table), the mouse events' code prefix and the last
  // mouse position.
  void SerializeSignalDefinitions(Archive& ar);
};

}  // namespace zavik
