#pragma once
// Makes media files at test time (WAVE headers by hand, MPEG streams from the project's encoders)
// and opens them through the media file factory.
#include <cstdint>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "mediafile/media_file_interfaces.h"

namespace mediafile_testing {

std::string Le16(uint16_t v);
std::string Le32(uint32_t v);

// A format chunk body: 16 bytes for PCM (tag 1) or float (tag 3).
std::string PcmFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// 40 bytes, tag 0xFFFE; subFormat is the first field of the sub-format GUID (1 PCM, 3 float).
std::string ExtensibleFmt(uint16_t channels, uint32_t rate, uint16_t containerBits, uint16_t validBits,
                          uint32_t subFormat);
// 40 bytes, tag 0x50 with the given head layer (1, 2 or 4 for layer III).
std::string MpegFmt(uint16_t channels, uint32_t rate, uint16_t headLayer);
// 30 bytes, tag 0x55.
std::string MpegLayer3Fmt(uint16_t channels, uint32_t rate);
// A RIFF WAVE file of the format chunk and the data; declaredData overrides the data chunk's size.
std::string WaveBytes(const std::string& fmtBody, const std::string& data, int64_t declaredData = -1);

// Interleaved 16-bit samples: a sine of the frequency at amplitude 10000 on every channel, the
// channel number added to each sample so channels differ.
std::string Pcm16Tone(uint32_t frames, uint16_t channels, uint32_t rate, double hz);
// The frames of an MPEG stream (layer 2 or 3, CBR) of a tone, `frames` frames long.
std::string EncodeMpeg(int layer, int rate, int channels, int kbps, int frames, double hz = 1000.0);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::unique_ptr<fs::IFile> OpenRead(const std::string& path);
// The first creator of the factory that accepts the file; the name is the path.
std::shared_ptr<media::IMediaFile> OpenMediaFile(const std::string& path);
// Runs a shell command; true on exit status 0.
bool RunCommand(const std::string& command);

}  // namespace mediafile_testing
