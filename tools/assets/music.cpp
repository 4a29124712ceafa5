// music.cpp - the title and stage tunes: composed note by note, synthesized, looped seamlessly.
//
// Each tune is a loop of whole bars. Every voice renders into a circular buffer of exactly one
// loop, so the tails of the last notes (and the echo) ring on into the first bar: the loop point
// cannot be heard.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "assets.h"
#include "synth.h"

#ifdef SHOOTER_HAVE_LAME
#include <lame/lame.h>
#endif

namespace {

struct Chord {
  int root;  // MIDI note of the root, octave 3 (48..59)
  bool minor;
};

struct Note {
  double step, length;  // in sixteenth notes
  int midi;
  double velocity;
};

int ParseNoteName(const std::string& s) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int n = base[s[0] - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') ++n, ++i;
  int octave = s[i] - '0';
  return 12 * (octave + 1) + n;
}

// A melody written as tokens "NOTE:steps" (A4:2, C#5:4) or ".:steps" for a rest; steps default
// to one sixteenth.
std::vector<Note> Melody(const std::vector<std::string>& bars, double velocity) {
  std::vector<Note> out;
  double step = 0;
  for (const std::string& bar : bars) {
    std::istringstream in(bar);
    std::string tok;
    double barStart = step;
    while (in >> tok) {
      size_t colon = tok.find(':');
      double len = colon == std::string::npos ? 1 : std::stod(tok.substr(colon + 1));
      std::string name = tok.substr(0, colon);
      if (name != ".") out.push_back({step, len, ParseNoteName(name), velocity});
      step += len;
    }
    step = barStart + 16;  // every bar is 16 sixteenths, whatever its tokens add up to
  }
  return out;
}

// Notes and drum hits repeat many times in a tune; each distinct one is synthesized once.
template <class Make>
const std::vector<float>& Cached(const std::string& key, Make make) {
  thread_local std::map<std::string, std::vector<float>> cache;  // each tune renders on its own thread
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}

std::string Key(const char* voice, int midi, double a, double b = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s/%d/%.6f/%.6f", voice, midi, a, b);
  return buf;
}

// ---- the tune being rendered -------------------------------------------------------------------

struct Tune {
  double samplesPerStep;
  size_t loop;  // samples in one loop
  std::vector<float> left, right;
  std::vector<float> sendL, sendR;  // echo send

  Tune(double sps, int steps) : samplesPerStep(sps), loop(size_t(std::lround(sps * steps))) {
    left.assign(loop, 0), right.assign(loop, 0), sendL.assign(loop, 0), sendR.assign(loop, 0);
  }
  size_t At(double step) const { return size_t(std::lround(step * samplesPerStep)); }
  // Adds a mono signal at a step, panned (-1 left .. 1 right), wrapping round the loop.
  void Mix(double step, const std::vector<float>& sig, double pan, double send = 0) {
    size_t start = At(step);
    double gl = std::sqrt(0.5 * (1 - pan)), gr = std::sqrt(0.5 * (1 + pan));
    for (size_t i = 0; i < sig.size(); ++i) {
      size_t k = (start + i) % loop;
      left[k] += float(sig[i] * gl), right[k] += float(sig[i] * gr);
      if (send > 0) sendL[k] += float(sig[i] * gl * send), sendR[k] += float(sig[i] * gr * send);
    }
  }
  double Seconds(double steps) const { return steps * samplesPerStep / kRate; }
};

// Envelope: attack, decay to sustain, release after the note's length.
double Adsr(double t, double len, double a, double d, double s, double r) {
  double level;
  if (t < a)
    level = t / a;
  else
    level = s + (1 - s) * std::exp(-(t - a) / d);
  if (t > len) level *= std::exp(-(t - len) / r);
  return level;
}

size_t TailSamples(double len, double release) { return size_t((len + release * 6) * kRate); }

// ---- voices --------------------------------------------------------------------------------------

std::vector<float> LeadVoice(int midi, double len, double vel, bool soft) {
  std::vector<float> s(TailSamples(len, 0.1));
  double hz = NoteHz(midi), p1 = 0, p2 = 0;
  Svf f;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double vib = 1 + 0.012 * std::sin(kTau * 5.5 * t) * std::min(1.0, std::max(0.0, (t - 0.18) * 4));
    double f1 = hz * vib * 1.0023, f2 = hz * vib * 0.9977;
    p1 += f1 / kRate, p1 -= std::floor(p1);
    p2 += f2 / kRate, p2 -= std::floor(p2);
    double v = soft ? 0.7 * Triangle(p1) + 0.3 * Pulse(p2, f2 / kRate, 0.5) * 0.5
                    : 0.5 * Pulse(p1, f1 / kRate, 0.30) + 0.5 * Saw(p2, f2 / kRate) * 0.6;
    v = f.Run(v, soft ? 3000 : 5200, 0.9);
    s[i] = float(v * vel * Adsr(t, len, 0.006, 0.18, 0.72, 0.09));
  }
  return s;
}

// FM bell with a soft sine body: the title's melody.
std::vector<float> BellVoice(int midi, double len, double vel) {
  std::vector<float> s(TailSamples(len, 0.35));
  double hz = NoteHz(midi), pc = 0, pm = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    pm += 2 * hz / kRate, pm -= std::floor(pm);
    pc += hz / kRate, pc -= std::floor(pc);
    double index = 2.4 * std::exp(-t * 3.5) + 0.4;
    double bell = std::sin(kTau * pc + index * std::sin(kTau * pm)) * std::exp(-t * 1.6);
    double body = std::sin(kTau * pc) * Adsr(t, len, 0.04, 0.5, 0.6, 0.3);
    double rel = t > len ? std::exp(-(t - len) / 0.35) : 1;
    s[i] = float(vel * (0.65 * bell * rel + 0.35 * body) * std::min(1.0, t / 0.003));
  }
  return s;
}

std::vector<float> SawBass(int midi, double len, double vel) {
  std::vector<float> s(TailSamples(len, 0.025));
  double hz = NoteHz(midi), p = 0, q = 0;
  Svf f;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    p += hz / kRate, p -= std::floor(p);
    q += hz / 2 / kRate, q -= std::floor(q);
    double v = Saw(p, hz / kRate) * 0.7 + std::sin(kTau * q) * 0.5;
    v = f.Run(v, 260 + 2400 * std::exp(-t * 14), 0.55);
    s[i] = float(v * vel * Adsr(t, len, 0.003, 0.12, 0.8, 0.025));
  }
  return s;
}

std::vector<float> SoftBass(int midi, double len, double vel) {
  std::vector<float> s(TailSamples(len, 0.08));
  double hz = NoteHz(midi), p = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    p += hz / kRate, p -= std::floor(p);
    double v = Triangle(p) * 0.7 + std::sin(kTau * p) * 0.5;
    s[i] = float(v * vel * Adsr(t, len, 0.01, 0.3, 0.75, 0.08));
  }
  return s;
}

std::vector<float> ArpVoice(int midi, double vel) {
  std::vector<float> s(size_t(0.25 * kRate));
  double hz = NoteHz(midi), p = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    p += hz / kRate, p -= std::floor(p);
    s[i] = float(Pulse(p, hz / kRate, 0.125) * vel * std::exp(-t * 16) * std::min(1.0, t / 0.002));
  }
  return s;
}

// A slow pad of three detuned saws per chord tone.
std::vector<float> PadVoice(const std::vector<int>& notes, double len, double vel) {
  std::vector<float> s(TailSamples(len, 0.4));
  std::vector<double> ph(notes.size() * 3, 0.0);
  for (size_t k = 0; k < ph.size(); ++k) ph[k] = double(k) * 0.137 - std::floor(double(k) * 0.137);
  Svf f;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate, v = 0;
    for (size_t n = 0; n < notes.size(); ++n)
      for (int d = 0; d < 3; ++d) {
        double hz = NoteHz(notes[n]) * (1 + 0.004 * (d - 1));
        double& p = ph[n * 3 + size_t(d)];
        p += hz / kRate, p -= std::floor(p);
        v += Saw(p, hz / kRate);
      }
    v = f.Run(v, 900 + 300 * std::sin(kTau * 0.2 * t), 0.8);
    s[i] = float(v * vel * Adsr(t, len, 0.35, 1.0, 0.85, 0.4));
  }
  return s;
}

std::vector<float> Kick(double vel) {
  std::vector<float> s(size_t(0.35 * kRate));
  double p = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double hz = 45 + 120 * std::exp(-t * 28);
    p += hz / kRate, p -= std::floor(p);
    double click = t < 0.004 ? (1 - t / 0.004) * 0.5 : 0;
    s[i] = float(vel * (std::sin(kTau * p) * std::exp(-t * 9) + click));
  }
  return s;
}

std::vector<float> Snare(double vel, uint32_t seed) {
  std::vector<float> s(size_t(0.25 * kRate));
  NoiseGen n;
  n.s = seed;
  Svf f;
  double p = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double band;
    f.Run(n.Next(), 4000, 0.6, &band);
    p += (185 + 60 * std::exp(-t * 40)) / kRate, p -= std::floor(p);
    s[i] = float(vel * (band * 0.8 * std::exp(-t * 18) + std::sin(kTau * p) * 0.55 * std::exp(-t * 30)));
  }
  return s;
}

std::vector<float> Hat(double vel, double decay, uint32_t seed) {
  std::vector<float> s(size_t((decay * 6 + 0.005) * kRate));
  NoiseGen n;
  n.s = seed;
  Svf f;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate, high;
    f.Run(n.Next(), 7000, 0.5, &high);
    s[i] = float(vel * high * std::exp(-t / decay));
  }
  return s;
}

std::vector<int> ChordTones(Chord c, int octaveShift) {
  int r = c.root + 12 * octaveShift;
  return {r, r + (c.minor ? 3 : 4), r + 7};
}

// Echo: a feedback delay run round the loop until its tail has settled, then mixed in.
void ApplyEcho(Tune& t, double delaySteps, double feedback, double wet) {
  size_t d = t.At(delaySteps), n = t.loop;
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<float>& send = ch ? t.sendR : t.sendL;
    std::vector<float>& out = ch ? t.right : t.left;
    // ping-pong feel: the right side is delayed half a step more
    size_t dd = ch ? d + t.At(0.5) : d;
    std::vector<double> line(n, 0.0);
    for (int pass = 0; pass < 4; ++pass)
      for (size_t i = 0; i < n; ++i) line[i] = send[(i + n - dd % n) % n] + feedback * line[(i + n - dd % n) % n];
    for (size_t i = 0; i < n; ++i) out[i] += float(line[i] * wet);
  }
}

// Master: the mix is brought to a loudness (RMS) and its few loudest peaks are rounded off by a
// soft knee, so no sample reaches the ceiling.
std::vector<float> Finish(const Tune& t, double rms, double ceiling) {
  double sum = 0;
  for (size_t i = 0; i < t.loop; ++i) sum += double(t.left[i]) * t.left[i] + double(t.right[i]) * t.right[i];
  double gain = rms / std::sqrt(sum / double(2 * t.loop) + 1e-12);
  const double knee = ceiling * 0.7;
  auto shape = [&](double x) {
    double a = std::fabs(x);
    if (a <= knee) return x;
    double over = (a - knee) / (ceiling - knee);
    return std::copysign(knee + (ceiling - knee) * std::tanh(over), x);
  };
  std::vector<float> out(t.loop * 2);
  for (size_t i = 0; i < t.loop; ++i) {
    out[i * 2] = float(shape(t.left[i] * gain));
    out[i * 2 + 1] = float(shape(t.right[i] * gain));
  }
  return out;
}

// Drum patterns, one character per sixteenth.
struct DrumBar {
  const char* kick;
  const char* snare;
  const char* hat;  // 'x' closed, 'o' open
};

void Drums(Tune& t, int bar, const DrumBar& p, double level, uint32_t seed) {
  for (int s = 0; s < 16; ++s) {
    double step = bar * 16 + s;
    uint32_t k = seed + uint32_t(s % 4) * 7u;
    int v = s % 4;  // four takes of each noisy drum, so hits differ a little
    if (p.kick[s] == 'X') t.Mix(step, Cached(Key("kick", 0, level), [&] { return Kick(0.75 * level); }), 0);
    if (p.snare[s] == 'X') t.Mix(step, Cached(Key("snare", v, level), [&] { return Snare(0.55 * level, k); }), 0.05);
    if (p.snare[s] == 'x') t.Mix(step, Cached(Key("ghost", v, level), [&] { return Snare(0.25 * level, k); }), 0.05);
    double hat = (s % 4 == 0 ? 0.2 : 0.13) * level;
    if (p.hat[s] == 'x') t.Mix(step, Cached(Key("hat", v, hat), [&] { return Hat(hat, 0.018, k); }), 0.3);
    if (p.hat[s] == 'o') t.Mix(step, Cached(Key("open", v, level), [&] { return Hat(0.14 * level, 0.09, k); }), 0.3);
  }
}

void Crash(Tune& t, int bar, double level) {
  t.Mix(bar * 16, Cached(Key("crash", 0, level), [&] { return Hat(0.22 * level, 0.45, 555u); }), -0.25);
}

}  // namespace

// A natural minor, with G sharp for G over an E major chord.
static bool InKey(int midi, bool dominant) {
  int pc = midi % 12;
  if (dominant && pc == 7) return false;
  if (dominant && pc == 8) return true;
  return pc == 9 || pc == 11 || pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7;
}

// ---- the stage tune: A minor, 150 bpm, 32 bars ---------------------------------------------------

std::vector<float> StageMusic() {
  Tune t(kRate * 60.0 / 150 / 4, 32 * 16);  // 4410 samples per sixteenth
  const int A = 57, B = 59, C = 48, D = 50, E = 52, F = 53, G = 55;
  const Chord chords[32] = {
      {A, 1}, {F, 0}, {G, 0}, {E, 1}, {A, 1}, {F, 0}, {G, 0}, {E, 0},  // verse
      {A, 1}, {F, 0}, {G, 0}, {E, 1}, {A, 1}, {F, 0}, {G, 0}, {E, 0},  // verse again, full band
      {D, 1}, {G, 0}, {C, 0}, {A, 1}, {D, 1}, {E, 0}, {A, 1}, {E, 0},  // bridge
      {F, 0}, {G, 0}, {A, 1}, {A, 1}, {F, 0}, {G, 0}, {E, 0}, {E, 0},  // climax, turning back to A
  };
  (void)B;
  const std::vector<std::string> verse = {
      "A4:3 C5:1 E5:4 D5:2 C5:2 B4:2 C5:2", "A4:6 F4:2 A4:2 C5:2 F5:4",           "G5:3 F5:1 E5:2 D5:2 B4:4 G4:4",
      "E5:8 .:2 E5:1 F#5:1 G5:2 B5:2",      "A5:3 G5:1 E5:4 C5:2 D5:2 E5:2 A4:2", "C5:4 A4:2 C5:2 F5:2 E5:2 D5:2 C5:2",
      "B4:3 C5:1 D5:4 G5:4 F5:2 D5:2",      "E5:4 G#4:4 B4:4 E5:2 .:2",
  };
  const std::vector<std::string> bridge = {
      "D5:2 F5:2 A5:4 G5:2 F5:2 E5:2 D5:2", "B4:2 D5:2 G5:4 F5:2 D5:2 B4:4",
      "C5:2 E5:2 G5:4 A5:2 G5:2 E5:2 C5:2", "A4:8 .:4 C5:2 D5:2",
      "F5:3 E5:1 D5:4 A5:4 F5:4",           "G#5:4 E5:4 B4:4 D5:2 C5:2",
      "C5:3 B4:1 A4:4 E5:4 C5:2 B4:2",      "B4:8 G#4:4 .:4",
  };
  const std::vector<std::string> climax = {
      "A5:4 C6:4 A5:2 G5:2 F5:4",      "G5:4 B5:4 D6:4 B5:2 G5:2", "C6:6 B5:2 A5:4 E5:4",
      "A5:2 G5:2 A5:2 B5:2 C6:4 E6:4", "F6:4 E6:2 D6:2 C6:4 A5:4", "B5:4 D6:2 C6:2 B5:4 G5:4",
      "G#5:4 B5:4 E6:4 D6:2 B5:2",     "E6:8 .:4 E5:2 G#5:2",
  };
  std::vector<std::string> bars = verse;
  bars.insert(bars.end(), verse.begin(), verse.end());
  bars.insert(bars.end(), bridge.begin(), bridge.end());
  bars.insert(bars.end(), climax.begin(), climax.end());
  for (const Note& n : Melody(bars, 1.0)) {
    int bar = int(n.step / 16);
    bool soft = bar < 8;
    double vel = soft ? 0.26 : (bar >= 24 ? 0.24 : 0.22);
    t.Mix(n.step, LeadVoice(n.midi, t.Seconds(n.length) * 0.92, vel, soft), 0.1, 0.35);
    // the climax doubles the melody an octave down
    if (bar >= 24) t.Mix(n.step, LeadVoice(n.midi - 12, t.Seconds(n.length) * 0.92, 0.1, true), -0.2, 0.2);
    // the second verse and the bridge get a second voice a third below, in the key (G sharp over E)
    if (bar >= 8 && bar < 24 && n.length >= 2) {
      bool dominant = chords[bar].root == E && !chords[bar].minor;
      int h = n.midi - 3;
      if (!InKey(h, dominant)) h = n.midi - 4;
      if (InKey(h, dominant)) t.Mix(n.step, LeadVoice(h, t.Seconds(n.length) * 0.9, 0.12, true), -0.45, 0.3);
    }
  }
  // bass: a driving line of roots, octaves and fifths
  const char* bassLine = "R.ROR.ROR.ROR.FO";
  for (int bar = 0; bar < 32; ++bar) {
    int root = chords[bar].root - 12;
    if (root > 45) root -= 12;
    for (int s = 0; s < 16; ++s) {
      char c = bassLine[s];
      if (c == '.') continue;
      int note = c == 'O' ? root + 12 : c == 'F' ? root + 7 : root;
      int len = (s + 1 < 16 && bassLine[s + 1] == '.') ? 2 : 1;
      t.Mix(bar * 16 + s, Cached(Key("bass", note, len), [&] { return SawBass(note, t.Seconds(len) * 0.85, 0.32); }),
            0);
    }
  }
  // arpeggio of the chord in sixteenths, from the second verse on
  for (int bar = 8; bar < 32; ++bar) {
    std::vector<int> tones = ChordTones(chords[bar], 2);
    tones.push_back(tones[0] + 12);
    const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int s = 0; s < 16; ++s) {
      int n = tones[size_t(order[s % 8])];
      t.Mix(bar * 16 + s, Cached(Key("arp", n, 0.075), [&] { return ArpVoice(n, 0.075); }), s % 2 ? 0.55 : -0.55, 0.25);
    }
  }
  // chord stabs on the off-beats in the verse's first pass, to carry the harmony under the soft lead
  for (int bar = 0; bar < 8; ++bar)
    for (int s : {2, 6, 10, 14})
      for (int n : ChordTones(chords[bar], 1))
        t.Mix(bar * 16 + s, Cached(Key("arp", n, 0.05), [&] { return ArpVoice(n, 0.05); }), -0.3, 0.3);
  const DrumBar light = {"X.......X.......", "................", "x.x.x.x.x.x.x.x."};
  const DrumBar groove = {"X...X...X...X.X.", "....X.......X...", "x.x.x.x.x.x.x.o."};
  const DrumBar drive = {"X...X...X.X.X...", "....X..x....X..x", "xxxxxxxxxxxxxxox"};
  const DrumBar fill = {"X...X...X...X...", "....X.......XxXX", "x.x.x.x.x.x....."};
  for (int bar = 0; bar < 32; ++bar) {
    const DrumBar* p = bar < 8 ? &light : bar >= 24 ? &drive : &groove;
    if (bar % 8 == 7) p = &fill;
    Drums(t, bar, *p, 1.0, 100);
    if (bar % 8 == 0) Crash(t, bar, 1.0);
  }
  ApplyEcho(t, 3, 0.35, 0.5);
  return Finish(t, 0.065, 0.3);
}

// ---- the title tune: D minor, 108 bpm, 16 bars -----------------------------------------------

std::vector<float> TitleMusic() {
  Tune t(kRate * 60.0 / 108 / 4, 16 * 16);  // 6125 samples per sixteenth
  const int D = 50, F = 53, G = 55, A = 57, Bb = 58, C = 48;
  const Chord chords[16] = {
      {D, 1}, {Bb - 12, 0}, {F, 0}, {C, 0}, {D, 1}, {Bb - 12, 0}, {C, 0},      {A - 12, 0},
      {G, 1}, {Bb - 12, 0}, {F, 0}, {C, 0}, {G, 1}, {Bb - 12, 0}, {A - 12, 0}, {A - 12, 0},
  };
  const std::vector<std::string> bars = {
      "D5:4 F5:4 A5:8",       "G5:4 F5:4 D5:8",       "C5:4 F5:4 A5:4 C6:4", "G5:12 E5:4",
      "D5:4 F5:4 A5:6 G5:2",  "F5:4 D5:4 A#5:8",      "A5:4 G5:4 E5:4 C5:4", "C#5:8 E5:4 A5:4",
      "A#5:6 A5:2 G5:8",      "F5:4 D5:4 F5:4 A#5:4", "A5:6 G5:2 F5:4 C5:4", "E5:8 G5:8",
      "D6:6 C6:2 A#5:4 G5:4", "F5:4 A#5:4 D6:8",      "C#6:8 A5:4 E5:4",     "A5:12 .:4",
  };
  for (const Note& n : Melody(bars, 1.0)) t.Mix(n.step, BellVoice(n.midi, t.Seconds(n.length) * 0.95, 0.3), 0.15, 0.4);
  for (int bar = 0; bar < 16; ++bar) {
    // pad on the chord, a slow bass on root and fifth, and a plucked arpeggio
    t.Mix(bar * 16,
          Cached(Key("pad", chords[bar].root, chords[bar].minor),
                 [&] { return PadVoice(ChordTones(chords[bar], 1), t.Seconds(16) * 0.97, 0.018); }),
          -0.1);
    int root = chords[bar].root - 12;
    t.Mix(bar * 16, SoftBass(root, t.Seconds(6) * 0.9, 0.36), 0);
    t.Mix(bar * 16 + 6, SoftBass(root, t.Seconds(2) * 0.9, 0.3), 0);
    t.Mix(bar * 16 + 8, SoftBass(root + 7, t.Seconds(6) * 0.9, 0.32), 0);
    t.Mix(bar * 16 + 14, SoftBass(root + 12, t.Seconds(2) * 0.9, 0.28), 0);
    std::vector<int> tones = ChordTones(chords[bar], 2);
    tones.push_back(tones[0] + 12);
    const int order[16] = {0, 2, 3, 2, 1, 2, 3, 2, 0, 2, 3, 2, 1, 3, 2, 1};
    for (int s = 0; s < 16; ++s) {
      int n = tones[size_t(order[s])];
      double vel = s % 4 == 0 ? 0.06 : 0.04;
      t.Mix(bar * 16 + s, Cached(Key("arp", n, vel), [&] { return ArpVoice(n, vel); }), s % 2 ? 0.5 : -0.5, 0.3);
    }
  }
  const DrumBar half = {"X.........X.....", "........X.......", "x.x.x.x.x.x.x.x."};
  const DrumBar halfFill = {"X.........X.....", "........X...XxXX", "x.x.x.x.x.x....."};
  for (int bar = 0; bar < 16; ++bar) {
    Drums(t, bar, bar % 4 == 3 ? halfFill : half, bar < 4 ? 0.6 : 0.85, 300);
    if (bar % 4 == 0) Crash(t, bar, 0.8);
  }
  ApplyEcho(t, 6, 0.4, 0.45);
  return Finish(t, 0.06, 0.3);
}

std::string StereoWav(const std::vector<float>& stereo) {
  std::vector<int16_t> pcm;
  pcm.reserve(stereo.size());
  for (float v : stereo) pcm.push_back(ToPcm(v));
  return PcmWav(pcm, 2);
}

bool EncodeMp3(const std::vector<float>& stereo, std::string& out) {
#ifdef SHOOTER_HAVE_LAME
  lame_global_flags* gf = lame_init();
  lame_set_in_samplerate(gf, kRate);
  lame_set_out_samplerate(gf, kRate);
  lame_set_num_channels(gf, 2);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, 128);
  lame_set_quality(gf, 5);
  lame_set_bWriteVbrTag(gf, 1);  // the Info frame tells decoders the exact length: gapless loops
  lame_set_write_id3tag_automatic(gf, 0);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return false;
  }
  size_t frames = stereo.size() / 2;
  std::vector<float> l(frames), r(frames);
  for (size_t i = 0; i < frames; ++i) l[i] = stereo[i * 2], r[i] = stereo[i * 2 + 1];
  std::vector<unsigned char> buf(frames * 5 / 4 + 7200);
  const size_t chunk = 8192;
  out.clear();
  for (size_t i = 0; i < frames; i += chunk) {
    int n = int(std::min(chunk, frames - i));
    int got = lame_encode_buffer_ieee_float(gf, &l[i], &r[i], n, buf.data(), int(buf.size()));
    if (got < 0) {
      lame_close(gf);
      return false;
    }
    out.append(reinterpret_cast<char*>(buf.data()), size_t(got));
  }
  int got = lame_encode_flush(gf, buf.data(), int(buf.size()));
  if (got > 0) out.append(reinterpret_cast<char*>(buf.data()), size_t(got));
  size_t tag = lame_get_lametag_frame(gf, buf.data(), buf.size());
  if (tag > 0 && tag <= out.size()) std::memcpy(out.data(), buf.data(), tag);
  lame_close(gf);
  return true;
#else
  (void)stereo;
  (void)out;
  return false;
#endif
}
