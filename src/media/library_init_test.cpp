/*
 * Checks the user-counted init and term steps in two ways: on a private lifetime object whose
 * steps log into a shared Recorder, and on the process-wide library as it stands once main runs.
 * The first test balances acquisitions from racing threads against releases and compares the log
 * along the way. The second only observes state, so it relies on static initialisation having run.
 */
#include "media/library_init.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base_log/background_worker.h"
#include "library_lifetime.h"
#include "media/audio_codec_type.h"
#include "base/mutex.h"

namespace media {
namespace {

struct Recorder {
  // Steps run on whichever racing thread gets to initialise, so appends are locked; the test reads
  // calls directly only after those threads are joined.
  os::Mutex mutex;
  std::vector<std::string> calls;
  void Add(std::string call) {
    os::MutexLock lock(mutex);
    calls.push_back(std::move(call));
  }
};

TEST(LibraryInitTest, NestedAndRacingUsersRunEachListOnceInOrder) {
  impl::LibraryLifetime lifetime;
  Recorder rec;
  // Registered out of order: the order numbers decide.
  for (int order : {3, 1, 2})
    lifetime.Register(
        order, [&, order] { rec.Add("init" + std::to_string(order)); },
        [&, order] { rec.Add("term" + std::to_string(order)); });
  EXPECT_FALSE(lifetime.Register(
      2, [&] { rec.Add("second"); }, nullptr));

  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { lifetime.Acquire(); });
  for (auto& t : threads) t.join();
  lifetime.Acquire();
  EXPECT_TRUE(lifetime.IsInitialized());
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"init1", "init2", "init3"}));

  // A step registered while initialised runs at once and is undone with the others.
  lifetime.Register(
      4, [&] { rec.Add("init4"); }, [&] { rec.Add("term4"); });
  // Eight threads and one direct call made nine acquisitions, so eight releases leave one user and
  // the ninth runs the term steps.
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(lifetime.Release());
  EXPECT_TRUE(lifetime.IsInitialized());
  EXPECT_TRUE(lifetime.Release());
  EXPECT_FALSE(lifetime.IsInitialized());
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"init1", "init2", "init3", "init4", "term4", "term3",
                                                 "term2", "term1"}));

  // A later acquisition builds everything again.
  rec.calls.clear();
  lifetime.Acquire();
  EXPECT_TRUE(lifetime.Release());
  // Step 4 stays registered, so four init and four term entries are logged.
  EXPECT_EQ(rec.calls.size(), 8u);
}

TEST(LibraryInitTest, ProcessLibraryIsUpBeforeMain) {
  EXPECT_TRUE(IsMediaLibraryInitialized());
  EXPECT_EQ(AudioCodecTypeToString(PCM16Fixed), L"PCM16Fixed");
  ASSERT_NE(GetPreloadersWorker(), nullptr);
  EXPECT_FALSE(GetPreloadersWorker()->IsStarted());
}

}  // namespace
}  // namespace media
