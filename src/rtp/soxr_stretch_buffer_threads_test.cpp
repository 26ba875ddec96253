#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base_testing/fake_process_log.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp/soxr_stretch_buffer_on_push.h"
#include "rtp_testing/media_environment.h"

namespace Media {
namespace {

// One thread pushes while another pulls and a third reads the ratio, as the network, playback and
// capture threads do; a bounded number of blocks each, no waiting on time.
TEST(SoxrStretchBufferThreadsTest, PushAndPullOnTwoThreads) {
  rtp_testing::MediaEnvironment media;
  testing_support::ScopedFakeLog log;
  metrics::Registry registry(metrics::InsertBehavior::Merge);
  for (bool onPull : {true, false}) {
    SCOPED_TRACE(onPull);
    SyncStretchBufferParams p;
    p.RtpFormat = media::AudioFormat(media::PCM32Float, 48000, 2);
    p.RecvDelay = 20;
    p.RecvDelayMax = 60;
    p.RtpIoSyncParams.ResamplerType = 7;
    p.UseIoRatioMeter = true;
    p.LogOn = p.StateLogOn = p.TraceLogOn = true;
    std::shared_ptr<SoxrStretchBuffer> b;
    if (onPull)
      b = std::make_shared<SoxrStretchBufferOnPull>(registry, metrics::Labels{}, L"Rx");
    else
      b = std::make_shared<SoxrStretchBufferOnPush>(registry, metrics::Labels{}, L"Rx");
    ASSERT_TRUE(b->Init(p).IsOk());

    constexpr int kBlocks = 3000;
    std::atomic<bool> done{false};
    std::thread pusher([&] {
      std::vector<float> block(960, 0.25f);
      for (int i = 0; i < kBlocks; ++i) {
        b->PushPlanar(block.data(), 480);
        if (i == kBlocks / 2) b->OnSyncError();
      }
    });
    std::thread puller([&] {
      std::vector<float> out(960);
      for (int i = 0; i < kBlocks; ++i) b->PullPlanar(out.data(), 480);
    });
    std::thread reader([&] {
      double sum = 0;
      while (!done.load()) sum += b->GetRatio() + static_cast<double>(b->GetFillFrames().Get());
      EXPECT_GE(sum, 0);
    });
    pusher.join();
    puller.join();
    done.store(true);
    reader.join();
    std::wostringstream text;
    b->WriteStats(text);
    // Bounded whatever the schedule: the ring holds at most twice its 60 ms reserve and the push
    // side's swap half one reserve more (a pusher that runs far ahead fills both before overflowing).
    EXPECT_LE(b->GetFillFrames(), 2880 * 3);
  }
}

}  // namespace
}  // namespace Media
