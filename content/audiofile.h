#pragma once

// Reading and writing the sound files through libsndfile. Ogg Vorbis output is made byte-for-byte
// repeatable: libsndfile draws the Ogg stream's serial number from the clock, so the encoded pages are given
// a fixed serial number and their checksums recomputed before the file is written.

#include "measure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::content {

enum class FileFormat { OggVorbis, Flac16, Wav16 };

// Encodes interleaved samples into the bytes of a file. Throws std::runtime_error on failure.
std::vector<uint8_t> encodeAudio(const Audio& audio, FileFormat format, double vorbisQuality);
// Decodes a file held in memory, whatever its format. Throws std::runtime_error on failure.
Audio decodeAudio(const std::vector<uint8_t>& bytes);
// Reads a file from disk; an empty Audio (no channels) when it cannot be decoded.
Audio readAudioFile(const std::string& path);

// Sets every Ogg page's serial number to `serial` and recomputes the page checksums.
void fixOggSerial(std::vector<uint8_t>& bytes, uint32_t serial);

// Writes bytes to a file through a temporary file in the same folder. Throws on failure.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace ovalis::content
