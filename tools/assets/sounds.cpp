// sounds.cpp - the short sound effects, synthesized, as 16-bit mono WAV files.
//
// The kit adds every playing buffer together, so the levels leave room for the worst the game
// does: three explosions started in the same frame over the stage music, or three hits on the
// boss in a row. Each peak stays near a fifth of full scale and the music's near a third.
#include <algorithm>

#include "assets.h"
#include "synth.h"

namespace {

// Scales the effect so its peak sits at `peak` (full scale 1.0) and writes it as mono WAV. A
// `drive` above 0 saturates it first, which rounds off its few sharpest peaks so it sounds as
// loud at a lower peak.
std::string Finish(std::vector<double> s, double peak, double drive = 0) {
  double top = 1e-9;
  for (double v : s) top = std::max(top, std::fabs(v));
  if (drive > 0) {
    for (double& v : s) v = std::tanh(drive * v / top);
    top = std::tanh(drive);
  }
  std::vector<int16_t> pcm;
  pcm.reserve(s.size());
  // a few milliseconds of fade at both ends keep the effect free of clicks
  size_t fade = kRate / 500;
  for (size_t i = 0; i < s.size(); ++i) {
    double g = 1;
    if (i < fade) g = double(i) / double(fade);
    if (s.size() - i < fade) g = double(s.size() - i) / double(fade);
    pcm.push_back(ToPcm(s[i] / top * peak * g));
  }
  return PcmWav(pcm, 1);
}

size_t Len(double seconds) { return size_t(seconds * kRate); }

}  // namespace

// Game start: a bright rising arpeggio over a sweeping chord.
std::string StartSound() {
  std::vector<double> s(Len(1.1));
  const int notes[] = {60, 64, 67, 72, 76, 79, 84};
  double ph = 0, ph2 = 0, sweep = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    int k = std::min(6, int(t / 0.07));
    double hz = NoteHz(notes[k]);
    ph += hz / kRate, ph -= std::floor(ph);
    ph2 += hz * 1.005 / kRate, ph2 -= std::floor(ph2);
    double env = std::exp(-std::fmax(0.0, t - 0.49) * 7.0);
    double v = 0.5 * Pulse(ph, hz / kRate, 0.25) + 0.3 * Pulse(ph2, hz / kRate, 0.5);
    double shz = 200 + 1600 * std::min(1.0, t / 0.6);
    sweep += shz / kRate, sweep -= std::floor(sweep);
    v += 0.25 * Triangle(sweep) * std::exp(-t * 2);
    s[i] = v * env;
  }
  return Finish(s, 0.3);
}

// Explosion: a low thump under a burst of noise whose brightness falls away.
std::string ExplosionSound() {
  std::vector<double> s(Len(1.0));
  NoiseGen n;
  n.s = 1234;
  Svf f, f2;
  double ph = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double noise = f.Run(n.Next(), 300 + 5000 * std::exp(-t * 7), 0.7);
    double crackle = f2.Run(n.Next(), 1800, 0.5) * (n.Next() > 0.9 ? 1 : 0.2);
    double hz = 40 + 110 * std::exp(-t * 14);
    ph += hz / kRate, ph -= std::floor(ph);
    double thump = std::sin(kTau * ph) * std::exp(-t * 7);
    s[i] = (noise * 1.4 + crackle * 0.3) * std::exp(-t * 4.5) + thump * 0.8;
  }
  return Finish(s, 0.2, 4);
}

// Hit on the boss's armour: a short metallic clank.
std::string HitSound() {
  std::vector<double> s(Len(0.3));
  NoiseGen n;
  n.s = 777;
  Svf f;
  double pc = 0, pm = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    pm += 1870.0 / kRate, pm -= std::floor(pm);
    pc += 1320.0 / kRate, pc -= std::floor(pc);
    double bell = std::sin(kTau * pc + 2.2 * std::exp(-t * 20) * std::sin(kTau * pm)) * std::exp(-t * 12);
    double hi;
    f.Run(n.Next(), 3000, 0.8, &hi);
    s[i] = bell * 0.8 + hi * std::exp(-t * 90) * 0.6;
  }
  return Finish(s, 0.2, 3);
}

// Game over: a heavy blast, then a moan falling away and a rumble dying out over the five
// seconds before the title returns.
std::string GameOverSound() {
  std::vector<double> s(Len(5.4));
  NoiseGen n;
  n.s = 4321;
  Svf f, rumble;
  double ph = 0, ph2 = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double noise = f.Run(n.Next(), 150 + 3500 * std::exp(-t * 3), 0.6);
    double low = rumble.Run(n.Next(), 90, 0.7);
    double hz = 30 + 90 * std::exp(-t * 6);
    ph += hz / kRate, ph -= std::floor(ph);
    double moanHz = 330 * std::pow(0.5, t / 1.6);
    ph2 += moanHz / kRate, ph2 -= std::floor(ph2);
    double moan = Saw(ph2, moanHz / kRate) * 0.22 * std::min(1.0, t * 8) * std::exp(-t * 0.45);
    // everything dies away to nothing at the end
    double tail = std::min(1.0, (5.4 - t) / 1.2);
    s[i] = (noise * 1.3 * std::exp(-t * 1.8) + std::sin(kTau * ph) * std::exp(-t * 3) + moan +
            low * 5 * std::exp(-t * 0.4)) *
           tail * tail;
  }
  return Finish(s, 0.4, 1.5);
}

// A laser zap.
std::string ShootSound() {
  std::vector<double> s(Len(0.16));
  double ph = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double hz = 1800 * std::exp(-t * 18) + 200;
    ph += hz / kRate, ph -= std::floor(ph);
    s[i] = Pulse(ph, hz / kRate, 0.3) * std::exp(-t * 16);
  }
  return Finish(s, 0.25);
}

// A gunshot: a crack of noise and a short body.
std::string GunSound() {
  std::vector<double> s(Len(0.28));
  NoiseGen n;
  n.s = 999;
  Svf f;
  double ph = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double noise = f.Run(n.Next(), 2500 * std::exp(-t * 10) + 400, 0.5);
    ph += (90 + 200 * std::exp(-t * 40)) / kRate, ph -= std::floor(ph);
    s[i] = noise * std::exp(-t * 22) + std::sin(kTau * ph) * std::exp(-t * 25) * 0.7;
  }
  return Finish(s, 0.4);
}
