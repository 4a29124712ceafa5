// assets.h - what each part of the generator makes.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

// pictures.cpp
Image8 TitlePicture();
Image8 ShipSheet();
Image8 ShotPicture();
Image8 ExplosionSheet(int frameSize, uint32_t seed);
Image8 EnemySheet();
Image8 BossPicture();
Image8 BulletSheet();
Image8 TileSheet();
Image8 BackgroundPicture();

// stage.cpp
std::vector<std::string> StageRows();  // the 15 rows of the map
std::string MapFile();                 // map.dat as bytes
std::string PatternFile();             // zako01.pat as bytes

// sounds.cpp: 16-bit PCM WAV files as bytes
std::string StartSound();
std::string ExplosionSound();
std::string HitSound();
std::string GameOverSound();
std::string ShootSound();
std::string GunSound();

// music.cpp: one loop of each tune as interleaved stereo floats at 44.1 kHz
std::vector<float> TitleMusic();
std::vector<float> StageMusic();
// Encodes to MP3 (CBR 128 kbps, no ID3 tag); returns false when built without the encoder.
bool EncodeMp3(const std::vector<float>& stereo, std::string& out);
std::string StereoWav(const std::vector<float>& stereo);  // for listening to the loops uncompressed
