/*
 * Wraps one spandsp G.726 state and converts between sample counts and byte counts at the current
 * bit rate. Initialize maps the media constants to the library's and creates the state; until that
 * succeeds, and after Release, the size queries return 0 and the bit rate calls -1.
 */
#include "codec_impl_g7xx.h"

#include <spandsp.h>

namespace g726 {
namespace {

// Our vocabulary numbers differ from the library's: passing them through would select mu-law.
int LibraryCoding(uint32_t encoding) {
  switch (encoding) {
    case media::G726EncUlaw:
      return G726_ENCODING_ULAW;
    case media::G726EncAlow:
      return G726_ENCODING_ALAW;
    default:
      return G726_ENCODING_LINEAR;
  }
}

int LibraryPacking(uint32_t packing) {
  switch (packing) {
    case media::G726PackLeft:
      return G726_PACKING_LEFT;
    case media::G726PackRight:
      return G726_PACKING_RIGHT;
    default:
      return G726_PACKING_NONE;
  }
}

// These are 2, 3, 4 and 5 bits per sample at 8000 samples a second, which is what BitsPerSample
// derives by division.
bool IsLibraryRate(int rate) { return rate == 16000 || rate == 24000 || rate == 32000 || rate == 40000; }

}  // namespace

CodecImplG7XX::~CodecImplG7XX() {
  if (state_) g726_free(state_);
}

void CodecImplG7XX::Release() {
  if (state_) g726_free(state_);
  state_ = nullptr;
}

bool CodecImplG7XX::Initialize(const media::G726AudioCodecParameters& params) {
  // Frees an earlier state and clears the pointer, so an unsupported rate below leaves state_ null
  // and returns false.
  Release();
  frameSize_ = static_cast<int>(params.FrameSizeSamples);
  coding_ = LibraryCoding(params.Encoding);
  packing_ = LibraryPacking(params.Packing);
  bitrate_ = static_cast<int>(params.GetBitrateBps());
  if (IsLibraryRate(bitrate_)) state_ = g726_init(nullptr, bitrate_, coding_, packing_);
  return state_ != nullptr;
}

int CodecImplG7XX::BytesForSamples(int samples) const {
  if (!state_ || samples < 0) return 0;
  const int64_t bits = int64_t{samples} * BitsPerSample();
  // At 24000 bit/s a sample takes 3 bits: 80 samples make 240 bits or 30 bytes, while 81 make 243
  // bits, no whole number of bytes, and give 0.
  return bits % 8 == 0 ? static_cast<int>(bits / 8) : 0;
}

int CodecImplG7XX::GetBitrate() const { return state_ ? bitrate_ : -1; }

int CodecImplG7XX::SetBitrate(int bitsPerSecond) {
  if (!state_ || !IsLibraryRate(bitsPerSecond)) return -1;
  // The new state is created before the old one is freed, so a failure leaves the codec running at
  // its old rate. A change of rate starts with fresh predictor history.
  g726_state_t* fresh = g726_init(nullptr, bitsPerSecond, coding_, packing_);
  if (!fresh) return -1;
  g726_free(state_);
  state_ = fresh;
  bitrate_ = bitsPerSecond;
  return bitrate_;
}

int CodecImplG7XX::SamplesForBytes(int bytes) const {
  // A non-null state also guarantees a bit rate of at least 16000, so the division by
  // BitsPerSample below cannot be by zero.
  if (!state_ || bytes < 0) return 0;
  const int64_t bits = int64_t{bytes} * 8;
  return bits % BitsPerSample() == 0 ? static_cast<int>(bits / BitsPerSample()) : 0;
}

}  // namespace g726
