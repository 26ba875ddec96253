/*
 * Turns an MPEG audio byte stream into PCM: incoming bytes are queued, scanned for frame headers
 * and passed to mpglib one whole frame at a time. The typed decode methods share one template,
 * which drains leftover converted samples first, then queues the input, then pulls frames until
 * the caller's buffer is full or the data runs out. Parsing without decoding uses the same frame
 * step, so both advance the same queue position and stream info. A process-wide lock covers the
 * mpglib calls, while a per-decoder flag turns away overlapping feed, parse, decode and reset
 * calls instead of making them wait.
 */
#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "frame_header.h"
#include "media/mpeg_decoder.h"
#include "base/mutex.h"

namespace MPEG {

namespace {

// mpglib reports damaged frames on stderr; the result codes carry what callers need.
void Quiet(const char*, va_list) {}

// mpglib keeps process-wide state: it rebuilds its tables in place whenever a decoder starts and
// decoders disturb each other when they run at the same time. Every call into it is serialised.
os::Mutex& LibraryLock() {
  // Being function-local, the lock is built on first use, so a decoder created during static
  // initialisation finds it ready.
  static os::Mutex lock;
  return lock;
}

hip_t NewHip() {
  os::MutexLock lock(LibraryLock());
  hip_t hip = hip_decode_init();
  if (hip) {
    hip_set_errorf(hip, Quiet);
    hip_set_msgf(hip, Quiet);
    hip_set_debugf(hip, Quiet);
  }
  return hip;
}

constexpr size_t kMaxFrameSamples = 1152;
// Room for one full stereo frame in the widest output type: 1152 * 2 * 8 = 18432 bytes.
constexpr size_t kPendingBytes = kMaxFrameSamples * 2 * sizeof(double);

template <class T>
T FromInt16(int16_t s);
template <>
double FromInt16<double>(int16_t s) {
  // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
  return s / 32768.0;
}
template <>
float FromInt16<float>(int16_t s) {
  return static_cast<float>(s / 32768.0);
}
template <>
int32_t FromInt16<int32_t>(int16_t s) {
  // Multiplying avoids shifting a negative value: -32768 becomes -2147483648 and 32767 becomes
  // 2147418112, so the product always fits.
  return static_cast<int32_t>(s) * 65536;
}
template <>
int16_t FromInt16<int16_t>(int16_t s) {
  return s;
}

// Gives each output type a nonzero number so that 0 can mean no type chosen yet; Decode adds 4 for
// the stereo variants, giving 5 to 8.
template <class T>
constexpr int TypeId() {
  if constexpr (std::is_same_v<T, double>) return 1;
  if constexpr (std::is_same_v<T, float>) return 2;
  if constexpr (std::is_same_v<T, int32_t>) return 3;
  return 4;
}

}  // namespace

// Our parser finds and checks every frame and hands mpglib one whole frame at a time.
class implDecoder final : public Decoder {
 public:
  explicit implDecoder(const FrameInfo* config) {
    if (config) info_ = *config;
    hip_ = NewHip();
  }
  ~implDecoder() override {
    os::MutexLock lock(LibraryLock());
    if (hip_) hip_decode_exit(hip_);
  }

  int Feed(const uint8_t* data, size_t count) override {
    Busy busy(busy_);
    if (!busy.ok) return kCodeRefused;
    Queue(data, count);
    return kCodeOk;
  }

  int DecodeDouble(const uint8_t* d, size_t n, double* out, size_t cap, size_t* written) override {
    // The floating-point variants have no clip count to return, so a local takes it; the count is
    // 0 in every variant, since no conversion from 16-bit samples can clip.
    size_t clipped = 0;
    return Decode<double, false>(d, n, out, cap, written, &clipped);
  }
  int DecodeFloat(const uint8_t* d, size_t n, float* out, size_t cap, size_t* written) override {
    size_t clipped = 0;
    return Decode<float, false>(d, n, out, cap, written, &clipped);
  }
  int DecodeInt32(const uint8_t* d, size_t n, int32_t* out, size_t cap, size_t* written,
                  size_t* clipped) override {
    return Decode<int32_t, false>(d, n, out, cap, written, clipped);
  }
  int DecodeInt16(const uint8_t* d, size_t n, int16_t* out, size_t cap, size_t* written,
                  size_t* clipped) override {
    return Decode<int16_t, false>(d, n, out, cap, written, clipped);
  }
  int DecodeDoubleStereo(const uint8_t* d, size_t n, double* out, size_t cap, size_t* written) override {
    size_t clipped = 0;
    return Decode<double, true>(d, n, out, cap, written, &clipped);
  }
  int DecodeFloatStereo(const uint8_t* d, size_t n, float* out, size_t cap, size_t* written) override {
    size_t clipped = 0;
    return Decode<float, true>(d, n, out, cap, written, &clipped);
  }
  int DecodeInt32Stereo(const uint8_t* d, size_t n, int32_t* out, size_t cap, size_t* written,
                        size_t* clipped) override {
    return Decode<int32_t, true>(d, n, out, cap, written, clipped);
  }
  int DecodeInt16Stereo(const uint8_t* d, size_t n, int16_t* out, size_t cap, size_t* written,
                        size_t* clipped) override {
    return Decode<int16_t, true>(d, n, out, cap, written, clipped);
  }

  // Consumes at most one frame without calling mpglib; the header info and the reservoir figures
  // are updated as in decoding.
  int ParseFrame(const uint8_t* data, size_t count) override {
    Busy busy(busy_);
    if (!busy.ok) return kCodeRefused;
    Queue(data, count);
    int samples = 0, channels = 0;
    return NextFrame(false, &samples, &channels);
  }

  // Looks for a run of back-to-back headers of one format in data alone and stores where the run
  // starts; a frames value below 2 counts as 3. Three 417-byte frames starting at byte 10 move q
  // through 427 and 844 to 1261, so count must be at least 1261. The data is not queued, so the
  // caller still has to feed it from the offset found.
  int FindStreamStart(const uint8_t* data, size_t count, size_t* offset, int frames) override {
    ResetState(false);
    *offset = 0;
    if (!data || count == 0) return kCodeMore;
    if (frames < 2) frames = 3;
    FrameHeader first, h;
    size_t s = 0;
    while (s + 4 <= count) {
      size_t p0 = s;
      while (p0 + 4 <= count && !ParseFrameHeader(data + p0, &first)) ++p0;
      if (p0 + 4 > count) return kCodeMore;
      size_t q = p0;
      int seen = 0;
      bool resume = false;
      while (!resume) {
        if (q + 4 > count || !ParseFrameHeader(data + q, &h) || (seen > 0 && !h.SameFormat(first))) {
          if (q + 4 > count) return kCodeMore;
          resume = true;  // a frame elsewhere: search again behind the first one
          break;
        }
        if (q + static_cast<size_t>(h.frame_size) > count) {
          // Truncated: more data, unless the data goes on well past where this frame should end.
          if (seen > 0 && count > q + static_cast<size_t>(first.frame_size)) {
            resume = true;
            break;
          }
          return kCodeMore;
        }
        q += static_cast<size_t>(h.frame_size);
        if (++seen == frames) {
          *offset = p0;
          ResetState(false);
          return kCodeOk;
        }
      }
      s = p0 + 1;
    }
    return kCodeMore;
  }

  // Counts the earlier frames that the last Layer III frame's data may reach back into, rounding
  // up: a 417-byte frame with 32 bytes of side info has room 381, so a back pointer of 400 gives
  // (400 + 380) / 381 = 2.
  int GetReservoirFrames() override {
    if (info_.Layer != 3) return 0;
    const int room = info_.FrameSize - side_info_size_ - 4;
    if (room <= 0) return 0;
    return (main_data_begin_ + room - 1) / room;
  }

  int Reset(bool keep_format) override {
    Busy busy(busy_);
    if (!busy.ok) return kCodeRefused;
    ResetState(keep_format);
    return hip_ ? kCodeOk : kCodeError;
  }

  const FrameInfo* GetFrameInfo() override { return &info_; }
  const VbrTag* GetVbrTag() override { return &vbr_; }

 private:
  struct Busy {
    // exchange returns the previous value, so ok is true only for the caller that found the flag
    // clear. The destructor clears the flag for that caller alone; otherwise a refused call would
    // unlock the one still running.
    explicit Busy(std::atomic<bool>& flag) : flag(flag), ok(!flag.exchange(true)) {}
    ~Busy() {
      if (ok) flag = false;
    }
    std::atomic<bool>& flag;
    bool ok;
  };

  void ResetState(bool keep_format) {
    {
      // This scope ends before NewHip, which takes the same lock.
      os::MutexLock lock(LibraryLock());
      if (hip_) hip_decode_exit(hip_);
    }
    hip_ = NewHip();
    hip_holds_ = false;
    first_audio_done_ = false;
    in_.clear();
    in_pos_ = 0;
    in_base_ = 0;
    stream_started_ = false;
    out_type_ = 0;
    pending_size_ = pending_off_ = 0;
    main_data_begin_ = side_info_size_ = 0;
    // With the format kept, following data must match the frames seen so far.
    if (!keep_format) {
      info_ = FrameInfo{};
      vbr_ = VbrTag{};
      have_format_ = false;
    } else if (!have_format_ && info_.SampleRate) {
      // No frame has fixed a format yet, so one is built from the info given at construction; a
      // layer of 0 means there is none to enforce.
      format_ = FormatFromInfo(info_);
      have_format_ = format_.layer != 0;
    }
  }

  static FrameHeader FormatFromInfo(const FrameInfo& info) {
    FrameHeader h;
    h.version = info.Version;
    h.layer = info.Layer;
    h.rate_index = info.SampleRateIndex;
    h.mode = info.Channels == 1 ? 3 : 0;
    return h;
  }

  void Queue(const uint8_t* data, size_t count) {
    if (!data || count == 0) return;
    // Drops consumed bytes only once they make up at least half the queue, which limits copying.
    // At 600 of 1000, the last 400 bytes move to the front and in_base_ grows by 600, so in_base_
    // + in_pos_ still names the same stream position.
    if (in_pos_ > 0 && in_pos_ * 2 >= in_.size()) {
      in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
      in_base_ += static_cast<int64_t>(in_pos_);
      in_pos_ = 0;
    }
    in_.insert(in_.end(), data, data + count);
  }

  // Before the stream's first frame, a header is only believed when the bytes behind its frame, once
  // there, begin another frame of the same format: a sync pattern in leading garbage is passed over.
  bool NextHeaderAgrees(size_t pos, const FrameHeader& h) const {
    if (pos + 4 > in_.size()) return true;
    const size_t next = pos + static_cast<size_t>(h.frame_size);
    FrameHeader n;
    return next + 4 > in_.size() || (ParseFrameHeader(in_.data() + next, &n) && n.SameFormat(h));
  }

  // Callers check first that four bytes are present at pos.
  bool HeaderAt(size_t pos, FrameHeader* h) const {
    return ParseFrameHeader(in_.data() + pos, h) && (!have_format_ || h->SameFormat(format_));
  }

  // One step: a frame parsed (and decoded when asked), or the reason why not. Bytes that do not begin
  // a frame are skipped.
  int NextFrame(bool decode, int* samples, int* channels) {
    *samples = 0;
    // mpglib answered 0 for the previous frame and kept it, so a zero-length call collects that
    // audio before more input is given. If it still yields nothing, the search for a new frame
    // goes on below.
    if (decode && hip_holds_) {
      hip_holds_ = false;
      mp3data_struct md{};
      os::MutexLock library(LibraryLock());
      const int n = hip_decode1_headers(hip_, pcm_scratch_, 0, left_, right_, &md);
      if (n < 0) return kCodeError;
      if (n > 0) {
        *samples = std::min<int>(n, kMaxFrameSamples);
        *channels = md.stereo == 1 ? 1 : 2;
        return kCodeOk;
      }
    }
    FrameHeader h;
    size_t p = in_pos_;
    while (p + 4 <= in_.size() && (!HeaderAt(p, &h) || (!stream_started_ && !NextHeaderAgrees(p, h)))) ++p;
    in_pos_ = std::min(p, in_.size() > 3 ? in_.size() - 3 : in_pos_);
    if (p + 4 > in_.size()) return kCodeMore;
    if (in_.size() - p < static_cast<size_t>(h.frame_size)) return kCodeMore;
    const uint8_t* frame = in_.data() + p;
    const int64_t position = in_base_ + static_cast<int64_t>(p);
    // The position moves on before decoding, so a frame that mpglib rejects is not tried again.
    in_pos_ = p + static_cast<size_t>(h.frame_size);
    h.FillInfo(info_);
    info_.FramePosition = position;
    const bool first = !stream_started_;
    if (first) {
      stream_started_ = true;
      info_.FirstFramePosition = position;
      format_ = h;
      have_format_ = true;
      // A first frame carrying a VBR tag describes the stream, so it is consumed without being
      // given to mpglib.
      if (ParseVbrTag(frame, h, &vbr_)) {
        info_.TotalFrames = vbr_.Frames;
        info_.EncoderDelay = vbr_.EncoderDelay;
        info_.EncoderPadding = vbr_.EncoderPadding;
        return kCodeVbrTag;
      }
    }
    if (h.layer == 3) {
      const uint8_t* side = frame + 4 + (h.crc ? 2 : 0);
      // MPEG-1 has a 9-bit back pointer, the other versions 8 bits: side bytes 0x80 and 0x80 give
      // 256 + 1 = 257 in MPEG-1.
      main_data_begin_ = h.version == 1 ? (side[0] << 1) | (side[1] >> 7) : side[0];
      side_info_size_ = h.SideInfoSize();
    }
    if (!decode) return kCodeOk;
    mp3data_struct md{};
    os::MutexLock library(LibraryLock());
    // mpglib only reads the frame.
    const int n = hip_decode1_headers(hip_, const_cast<uint8_t*>(frame), static_cast<size_t>(h.frame_size),
                                      left_, right_, &md);
    if (n < 0) return kCodeError;
    if (n == 0) {
      // mpglib keeps the first frame until it is asked again.
      hip_holds_ = true;
      // Decode treats both codes alike: there are no samples yet, so it loops and collects the
      // held frame.
      return first_audio_done_ ? kCodeOk : (first_audio_done_ = true, kCodeFirstHeader);
    }
    first_audio_done_ = true;
    *samples = std::min<int>(n, kMaxFrameSamples);
    *channels = md.stereo == 1 ? 1 : 2;
    return kCodeOk;
  }

  // Writes interleaved samples and returns bytes, not samples. A mono source is doubled only in
  // the Stereo variants; otherwise the output has as many channels as the frame.
  template <class T, bool Stereo>
  size_t Convert(int samples, int channels, T* dst) const {
    size_t k = 0;
    for (int i = 0; i < samples; ++i) {
      dst[k++] = FromInt16<T>(left_[i]);
      if (channels == 2)
        dst[k++] = FromInt16<T>(right_[i]);
      else if (Stereo)
        dst[k++] = FromInt16<T>(left_[i]);
    }
    return k * sizeof(T);
  }

  template <class T, bool Stereo>
  int Decode(const uint8_t* data, size_t count, T* out, size_t capacity, size_t* written, size_t* clipped) {
    *written = 0;
    *clipped = 0;
    Busy busy(busy_);
    if (!busy.ok) return kCodeRefused;
    constexpr int id = TypeId<T>() + (Stereo ? 4 : 0);
    if (out_type_ == 0) out_type_ = id;
    // pending_ holds bytes already converted, so changing type midway would misread them. Refusing
    // before Queue also means that the caller's data has not been taken.
    if (out_type_ != id) return kCodeRefused;
    constexpr size_t E = sizeof(T);
    // capacity and written count units of F: left-right pairs in the Stereo variants, single
    // samples otherwise. A float stereo capacity of 1152 gives 1152 * 8 = 9216 bytes.
    constexpr size_t F = Stereo ? 2 * E : E;
    const size_t space = capacity * F;
    auto* dst = reinterpret_cast<uint8_t*>(out);
    size_t filled = 0;
    const auto take_pending = [&] {
      const size_t n = std::min(pending_size_ - pending_off_, space - filled);
      if (n) std::memcpy(dst + filled, pending_ + pending_off_, n);
      filled += n;
      pending_off_ += n;
      if (pending_off_ == pending_size_) pending_off_ = pending_size_ = 0;
    };
    take_pending();
    Queue(data, count);
    int code = kCodeOk;
    while (filled < space) {
      int samples = 0, channels = 2;
      const int r = NextFrame(true, &samples, &channels);
      if (r == kCodeOk || r == kCodeFirstHeader) {
        if (samples == 0) continue;
        // Converts straight into the output only if a full stereo frame would fit, and goes
        // through pending_ otherwise. The loop runs only while space is left, which means
        // take_pending emptied pending_, so overwriting it loses nothing.
        if (space - filled >= E * 2 * kMaxFrameSamples) {
          filled += Convert<T, Stereo>(samples, channels, reinterpret_cast<T*>(dst + filled));
        } else {
          pending_size_ = Convert<T, Stereo>(samples, channels, reinterpret_cast<T*>(pending_));
          pending_off_ = 0;
          take_pending();
        }
        continue;
      }
      if (r == kCodeVbrTag) continue;
      if (r == kCodeError || r == kCodeMore) {
        // A shortage or error is returned only if this call wrote nothing; otherwise the audio so
        // far is reported with kCodeOk.
        code = filled ? kCodeOk : r;
        break;
      }
      code = r;
      break;
    }
    *written = filled / F;
    return code;
  }

  hip_t hip_ = nullptr;
  bool hip_holds_ = false;
  bool first_audio_done_ = false;
  FrameInfo info_;
  VbrTag vbr_;
  FrameHeader format_;
  bool have_format_ = false;
  bool stream_started_ = false;
  std::vector<uint8_t> in_;
  size_t in_pos_ = 0;
  int64_t in_base_ = 0;  // stream position of in_[0]
  int out_type_ = 0;
  alignas(8) uint8_t pending_[kPendingBytes] = {};
  size_t pending_size_ = 0;
  size_t pending_off_ = 0;
  int main_data_begin_ = 0;
  int side_info_size_ = 0;
  short left_[kMaxFrameSamples] = {};
  short right_[kMaxFrameSamples] = {};
  unsigned char pcm_scratch_[4] = {};
  std::atomic<bool> busy_{false};
};

Decoder* Decoder::Create(const FrameInfo* config) { return new implDecoder(config); }

}  // namespace MPEG
