#include "services/tones.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "console/console.h"
#include "console/system.h"
#include "services/commands.h"
#include "services/dispatch.h"
#include "services/state.h"
#include "shell/state.h"
#include "shell/tempfiles.h"

namespace zavik {

namespace {

constexpr int32_t TableLength = 64000;  // one cycle; also the samples per second
constexpr int16_t Amplitude = 5000;
constexpr int32_t MaxSamples = 8192;
constexpr int32_t CycleStartTolerance = 12;
constexpr size_t HeaderBytes = 44;

void BuildWaveTable(std::vector<int16_t>& table) {
  table.assign(TableLength, -Amplitude);
  table[0] = 0;
  for (int i = 1; i < TableLength / 2; ++i) table[i] = Amplitude;
  table[TableLength / 2] = 0;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v);
  Put16(out, at + 2, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, size_t at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(tag[i]);
}

void WaveHeader(std::vector<uint8_t>& out) {
  const auto length = static_cast<uint32_t>(out.size());
  PutTag(out, 0, "RIFF");
  Put32(out, 4, length - 8);
  PutTag(out, 8, "WAVE");
  PutTag(out, 12, "fmt ");
  Put32(out, 16, 16);
  Put16(out, 20, 1);       // PCM
  Put16(out, 22, 1);       // one channel
  Put32(out, 24, 64000);   // samples per second
  Put32(out, 28, 128000);  // bytes per second
  Put16(out, 32, 2);       // bytes per sample frame
  Put16(out, 34, 16);      // bits per sample
  PutTag(out, 36, "data");
  Put32(out, 40, length - static_cast<uint32_t>(HeaderBytes));
}

// f = floor(2^32 / period), held in 32 bits: the periods 1 and 2 give the highest
// frequency, -1 the lowest (negative: no tone file).
int32_t FrequencyOfPeriod(int32_t period) {
  const double f = std::floor(4294967296.0 / period);
  if (f > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (f < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

// Hands each sample of the tone of frequency f >= 0 to `put`, in order: the table read at
// a phase that steps by f, until the phase is back near a cycle's start after at least f
// samples, or MaxSamples.
template <typename Put>
void ForEachToneSample(const std::vector<int16_t>& table, int32_t frequency, Put put) {
  int64_t phase = 0;
  for (int32_t k = 0;;) {
    put(table[static_cast<size_t>(phase)]);
    k += 1;
    phase += frequency;
    if (phase >= TableLength) phase %= TableLength;
    const bool nearCycleStart = phase <= CycleStartTolerance || phase >= TableLength - CycleStartTolerance;
    if ((k >= frequency && nearCycleStart) || k >= MaxSamples) break;
  }
}

}  // namespace

std::vector<uint8_t> ToneFileBytes(System& p, int32_t frequency) {
  std::vector<int16_t>& table = p.svc.WaveTable;
  if (table.empty()) BuildWaveTable(table);
  std::vector<uint8_t> out(HeaderBytes, 0);
  ForEachToneSample(table, frequency, [&out](int16_t s) {
    const auto sample = static_cast<uint16_t>(s);
    out.push_back(static_cast<uint8_t>(sample));
    out.push_back(static_cast<uint8_t>(sample >> 8));
  });
  WaveHeader(out);
  return out;
}

std::vector<int16_t> ToneSamples(int32_t frequency) {
  if (frequency < 0) return {};  // no tone file
  std::vector<int16_t> table;
  BuildWaveTable(table);
  std::vector<int16_t> out;
  ForEachToneSample(table, frequency, [&out](int16_t s) { out.push_back(s); });
  return out;
}

void WriteToneFile(System& p, int32_t frequency) {
  p.svc.ToneFileMade = true;
  const std::string& path = p.sh.ToneFilePath;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  p.svc.ToneFileReady = false;
  if (frequency < 0) return;
  // Only a file created fresh here, and written whole, is played: whatever else sits at
  // the name (put there by someone else, or a part of a failed write) is not.
  std::string error;
  if (WritePrivateFile(path, ToneFileBytes(p, frequency), error)) {
    p.svc.ToneFileReady = true;
    return;
  }
  p.con.Log.Prepend("SoundTrack: cannot create the tone file " + error + "; the tone is not played");
}

Next SoundTrackOpen(System& p) {
  ReadParam(p);
  const uint32_t tone = ReadParam(p);
  if (tone != 0) {
    p.con.Log.Prepend("SoundTrackOpen: Not exist, Tone number.");
    return Next::Continue;
  }
  WriteToneFile(p, 0);
  // The file now holds silence, whatever was written before.
  p.svc.LastTone = 0;
  return Next::Continue;
}

Next SoundTrackClose(System& p) {
  ReadParam(p);
  WriteToneFile(p, -1);
  p.svc.LastTone = -1;
  return Next::Continue;
}

Next SoundTrackTone(System& p) {
  Services& s = p.svc;
  ReadParam(p);
  const auto period = static_cast<int32_t>(ReadParam(p));
  if (period != 0) {
    const int32_t f = FrequencyOfPeriod(period);
    if (f != s.LastTone) {
      WriteToneFile(p, f);
      s.LastTone = f;
    }
    if (f >= 0 && s.ToneFileReady) {
      p.host.PlayLooping(p.sh.ToneFilePath);
      s.ToneLooping = true;
      return Next::Continue;
    }
  }
  // Silence, or a tone without a file to play (a negative frequency, or a file that could
  // not be created).
  p.host.StopSound();
  s.ToneLooping = false;
  return Next::Continue;
}

}  // namespace zavik
