// sound_fixtures.h - small WAV, MP3 and Ogg Vorbis files made in memory, for the sound tests and
// the sound benchmark. MP3 comes from libmp3lame, Ogg from libvorbisenc; nothing is read from disk.
#pragma once

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace sound_fixtures {

// A sine of the given peak, interleaved, identical in every channel.
inline std::vector<std::int16_t> Tone(int frames, int channels, int rate, double hz, int peak) {
  // Holds frames * channels samples, interleaved frame by frame.
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * channels);
  // Sample i is round(peak * sin(2π hz i / rate)): at rate 8000 and hz 2000, i = 1 is a quarter
  // cycle and gives peak.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[static_cast<std::size_t>(i) * channels + c] =
          static_cast<std::int16_t>(std::lround(peak * std::sin(2 * M_PI * hz * i / rate)));
  return pcm;
}

// Something music-like for the encoders to chew on: chords with a little noise.
inline std::vector<std::int16_t> Music(int frames, int rate, unsigned seed = 7) {
  // Always stereo: frames * 2 interleaved samples.
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * 2);
  // A fixed seed makes the same seed give the same samples on every run.
  std::mt19937 noise(seed);
  std::uniform_int_distribution<int> jitter(-600, 600);
  const double notes[] = {220.0, 277.18, 329.63, 440.0};
  for (int i = 0; i < frames; ++i) {
    // The chord changes every half second, rate / 2 frames per bar.
    const int bar = i / (rate / 2);
    double v = 0;
    // Takes three of the four notes, starting at the bar's index, with the n-th note raised to its
    // (n + 1)-th harmonic; v stays within -3..3.
    for (int n = 0; n < 3; ++n) v += std::sin(2 * M_PI * notes[(bar + n) % 4] * (n + 1) * i / rate);
    // The largest value, 3 * 6000 + 600 = 18600, fits in 16 bits; the right channel's smaller
    // scale makes the two channels differ.
    pcm[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v * 6000 + jitter(noise));
    pcm[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(v * 5000 + jitter(noise));
  }
  return pcm;
}

// Appends the low 16 bits little-endian.
inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Appends exactly four characters, so tag must have at least four.
inline void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A 16-bit PCM WAV file.
inline std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& pcm, int channels, int rate) {
  std::vector<std::uint8_t> b;
  // Two bytes per sample; the cast to 32 bits limits the data to what a WAV size field can hold.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
  b.reserve(44 + dataBytes);
  PutTag(b, "RIFF");
  // The RIFF size counts everything after these 8 bytes: 36 header bytes plus the data.
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  // Format 1 is plain PCM.
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(channels));
  Put32(b, static_cast<std::uint32_t>(rate));
  // Byte rate = rate * channels * 2, so stereo at 44100 Hz gives 176400.
  Put32(b, static_cast<std::uint32_t>(rate * channels * 2));
  // Block align is the bytes per frame, 4 for stereo.
  Put16(b, static_cast<unsigned>(channels * 2));
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (std::int16_t s : pcm) Put16(b, static_cast<std::uint16_t>(s));
  return b;
}

// A mono IMA ADPCM WAV file (256-byte blocks of 505 samples), encoded here.
inline std::vector<std::uint8_t> ImaAdpcmWav(const std::vector<std::int16_t>& pcm, int rate) {
  static const int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int kIndexMove[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  // Each block is a 4-byte header plus 504 samples at 4 bits each: 4 + 252 = 256 bytes, and 505
  // samples counting the one in the header.
  constexpr int kBlock = 256, kPerBlock = 505;
  std::vector<std::uint8_t> data;
  // The step index carries over from block to block and is written into each block's header.
  int index = 0;
  // Only whole blocks are encoded, so up to 504 trailing samples are dropped.
  for (std::size_t at = 0; at + kPerBlock <= pcm.size(); at += kPerBlock) {
    // The block's first sample is stored raw and becomes the starting predictor.
    int predictor = pcm[at];
    Put16(data, static_cast<std::uint16_t>(pcm[at]));
    data.push_back(static_cast<std::uint8_t>(index));
    data.push_back(0);
    std::uint8_t pending = 0;
    for (int i = 1; i < kPerBlock; ++i) {
      const int step = kSteps[index];
      int diff = pcm[at + i] - predictor;
      int code = 0;
      // Bit 8 holds the sign, and the three low bits hold the magnitude in units of the step.
      if (diff < 0) {
        code = 8;
        diff = -diff;
      }
      // delta rebuilds the difference the way a decoder will, starting at step / 8 and adding
      // step, step / 2 and step / 4 for each bit set, so predictor tracks the decoder's value
      // exactly.
      int delta = step >> 3;
      // Example with step 16 and diff 20: 20 >= 16 sets bit 4, leaving 4 and delta 2 + 16 = 18; 4
      // < 8 skips bit 2; 4 >= 4 sets bit 1, giving delta 22 and code 5.
      if (diff >= step) { code |= 4; diff -= step; delta += step; }
      if (diff >= step >> 1) { code |= 2; diff -= step >> 1; delta += step >> 1; }
      if (diff >= step >> 2) { code |= 1; delta += step >> 2; }
      predictor = std::clamp(predictor + ((code & 8) ? -delta : delta), -32768, 32767);
      // The index moves by the code's entry and is clamped to 0..88, the range of kSteps.
      index = std::clamp(index + kIndexMove[code], 0, 88);
      // Odd samples wait in the low nibble, and each even one fills the high nibble and writes the
      // byte, so a block's 504 codes make 252 bytes.
      if (i % 2) pending = static_cast<std::uint8_t>(code);
      else data.push_back(static_cast<std::uint8_t>(pending | code << 4));
    }
  }
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  // RIFF size: 4 for WAVE, 28 for fmt with its chunk header, 12 for fact, 8 for the data header,
  // then the data.
  Put32(b, static_cast<std::uint32_t>(4 + 28 + 12 + 8 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  // A 20-byte fmt chunk: the usual 16 bytes plus a 2-byte extra size and the samples per block.
  Put32(b, 20);
  // 0x11 is the IMA ADPCM format tag.
  Put16(b, 0x11);
  Put16(b, 1);
  Put32(b, static_cast<std::uint32_t>(rate));
  // Byte rate counted in whole blocks per second, with integer division: 22050 / 505 = 43 blocks,
  // which is 11008 bytes.
  Put32(b, static_cast<std::uint32_t>(rate / kPerBlock * kBlock));
  Put16(b, kBlock);
  Put16(b, 4);
  Put16(b, 2);
  Put16(b, kPerBlock);
  PutTag(b, "fact");
  Put32(b, 4);
  // fact holds the total sample count, 505 per block.
  Put32(b, static_cast<std::uint32_t>(data.size() / kBlock * kPerBlock));
  PutTag(b, "data");
  Put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A CBR MP3 with its LAME/Info tag filled in (so the exact length is known to the decoder). Without
// the bit reservoir each frame holds its own data, so frames of two files can be interleaved.
inline std::vector<std::uint8_t> Mp3(const std::vector<std::int16_t>& pcm, int channels, int rate, int kbps = 128,
                                     bool reservoir = true) {
  lame_t lame = lame_init();
  lame_set_num_channels(lame, channels);
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  // Mono input is encoded as mono, and any other channel count as joint stereo.
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps);
  lame_set_quality(lame, 7);
  // Reserves a first frame for the LAME/Info tag, which is filled in after the flush below.
  lame_set_bWriteVbrTag(lame, 1);
  lame_set_disable_reservoir(lame, reservoir ? 0 : 1);
  std::vector<std::uint8_t> out;
  // A rejected setting returns an empty vector.
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return out;
  }
  // Frames are whole interleaved groups, so a trailing partial group is ignored.
  const int frames = static_cast<int>(pcm.size() / channels);
  std::vector<std::int16_t> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) {
    left[i] = pcm[static_cast<std::size_t>(i) * channels];
    // The right input takes the last channel, so with mono both inputs hold the same sample.
    right[i] = pcm[static_cast<std::size_t>(i) * channels + channels - 1];
  }
  // One buffer of 1.25 bytes per frame plus 7200 serves the encode call, the flush and the tag
  // frame.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * frames + 7200));
  int n = lame_encode_buffer(lame, left.data(), right.data(), frames, buffer.data(), static_cast<int>(buffer.size()));
  if (n > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  // The flush writes out the frames still held inside the encoder.
  n = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  if (n > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  const std::size_t tag = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
  // The finished tag overwrites the placeholder frame at the start of the output, and the size
  // check keeps the copy inside out.
  if (tag > 0 && tag <= out.size()) std::memcpy(out.data(), buffer.data(), tag);
  lame_close(lame);
  return out;
}

// An Ogg Vorbis file (VBR, quality 0.4).
inline std::vector<std::uint8_t> Ogg(const std::vector<std::int16_t>& pcm, int channels, int rate) {
  std::vector<std::uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Encodes VBR at quality 0.4; a channel count or rate the encoder rejects returns an empty
  // vector.
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // Serial number 1 for the single stream.
  ogg_stream_init(&os, 1);
  ogg_page og;
  ogg_packet op;
  // A page is written as its header bytes followed by its body bytes.
  auto writePage = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  // The three header packets go in first and are flushed out before any audio packet is queued.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  while (ogg_stream_flush(&os, &og)) writePage(og);

  const int frames = static_cast<int>(pcm.size() / channels);
  // Up to 4096 frames are handed to the encoder per pass.
  constexpr int kBlock = 4096;
  bool eos = false;
  for (int at = 0; !eos;) {
    // n reaches 0 once all input is in; an empty input gets there on the first pass.
    const int n = std::min(kBlock, frames - at);
    if (n > 0) {
      // The analysis buffer is planar, with one float array per channel.
      float** buffer = vorbis_analysis_buffer(&vd, n);
      // Samples are scaled into -1..1 by dividing by 32768.
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = pcm[static_cast<std::size_t>(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, n);
      at += n;
    } else {
      // Writing 0 frames marks the end of the input, so the encoder can finish and flag its last
      // page.
      vorbis_analysis_wrote(&vd, 0);
    }
    // Drains every block the encoder can now produce, through analysis and bitrate management into
    // packets, and then into full pages.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          writePage(og);
          // The page that carries the end-of-stream flag ends the loop after this pass.
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // Once the input is done, any remaining partial page is forced out, and the loop stops even if
    // no eos page appeared.
    if (n <= 0 && !eos) {
      while (ogg_stream_flush(&os, &og)) {
        writePage(og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  // State is released in the reverse order of its set-up.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace sound_fixtures
