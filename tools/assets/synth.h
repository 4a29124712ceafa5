// synth.h - the small synthesizer behind the music and the sound effects.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

// Band-limited step correction, so square and saw waves do not alias harshly.
inline double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}
inline double Saw(double phase, double dt) { return 2 * phase - 1 - PolyBlep(phase, dt); }
inline double Pulse(double phase, double dt, double width) {
  double b = phase + (1 - width);
  b -= std::floor(b);
  // less the wave's mean, so narrow pulses add no offset
  return (phase < width ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(b, dt) - (2 * width - 1);
}
inline double Triangle(double phase) { return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; }

inline double NoteHz(int midi) { return 440.0 * std::pow(2.0, double(midi - 69) / 12.0); }

// White noise from a fixed-seed generator (the same every run).
struct NoiseGen {
  uint32_t s = 22222;
  double Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return double(s) / 2147483648.0 - 1.0;
  }
};

// A state-variable filter (Chamberlin), cutoff in Hz.
struct Svf {
  double low = 0, band = 0, lastCutoff = -1, f = 0;
  double Run(double in, double cutoff, double q, double* high = nullptr) {
    // the coefficient follows a moving cutoff in small steps, which saves a sine per sample
    if (std::fabs(cutoff - lastCutoff) > lastCutoff * 0.003) {
      lastCutoff = cutoff;
      f = 2 * std::sin(M_PI * std::fmin(cutoff, kRate / 6.0) / kRate);
    }
    low += f * band;
    double h = in - low - q * band;
    band += f * h;
    if (high) *high = h;
    return low;
  }
};

inline std::string PcmWav(const std::vector<int16_t>& samples, int channels) {
  auto put16 = [](std::string& s, uint32_t v) { s += char(v & 255), s += char((v >> 8) & 255); };
  auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); };
  uint32_t data = uint32_t(samples.size() * 2);
  std::string s = "RIFF";
  put32(s, 36 + data);
  s += "WAVEfmt ";
  put32(s, 16), put16(s, 1), put16(s, uint32_t(channels)), put32(s, kRate);
  put32(s, uint32_t(kRate * channels * 2)), put16(s, uint32_t(channels * 2)), put16(s, 16);
  s += "data";
  put32(s, data);
  for (int16_t v : samples) put16(s, uint16_t(v));
  return s;
}

inline int16_t ToPcm(double v) {
  v = std::fmax(-1.0, std::fmin(1.0, v));
  return int16_t(std::lround(v * 32767.0));
}
