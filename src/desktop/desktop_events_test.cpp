/*
 * Sends the desktop's event classes through a started core and checks what reaches the
 * subscribers, in which order and on which thread. Handlers run on the brain's side, record what
 * they saw under the fixture's mutex and notify; the test thread sleeps in WaitUntil until enough
 * has been recorded. Subscriptions are made before the first post, so each event finds its
 * handler. The first test compares payloads and ids one by one, the second lets two threads post
 * at once and looks at overlap and order.
 */
#include "desktop/desktop_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/thread.h"
#include "base_testing/temp_folder.h"
#include "core/base_brain.h"
#include "core/memory_key_storage_filer.h"
#include "base/mutex.h"

namespace {

using namespace CrvDesktop;
using CorvaneCommon::AbonentType;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::IntercomConnectionState;
using testing_support::TempFolder;

IntercomAbonentRef Ref(AbonentType type, const wchar_t* id) {
  IntercomAbonentRef ref;
  ref.Type = type;
  ref.Id = id;
  return ref;
}

// A started brain on an in-memory storage.
class BrainFixture : public ::testing::Test {
 protected:
  // The brain is created before the first ASSERT, because gtest still calls TearDown after a fatal
  // failure here and TearDown uses the pointer without a check. Init comes before Start; when
  // either fails, the test body is not run.
  void SetUp() override {
    Core::BrainParams params;
    params.BaseFolder = folder.wpath();
    params.Filer = Storage::MemoryKeyStorageFiler::Create();
    params.SuppressTimeEvents = true;
    brain = std::make_unique<Core::BaseBrain>(params);
    ASSERT_TRUE(brain->Init().IsOk());
    ASSERT_TRUE(brain->Start().IsOk());
  }
  // The reverse of SetUp: Stop first, then Deinit. The mutex and the condition variable are
  // declared after the brain and so are destroyed before it, which is why the brain is stopped
  // here and not left to its destructor.
  void TearDown() override {
    brain->Stop();
    brain->Deinit();
  }

  // Waits until pred holds under mutex; false after a generous limit.
  bool WaitUntil(const std::function<bool()>& pred) {
    // The wait gives up the mutex while it sleeps, so handlers can record, and holds it again
    // whenever pred runs. At the limit the result is pred's last value, so a condition met at the
    // last moment still counts.
    std::unique_lock<os::Mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), pred);
  }
  // The handlers call this with the mutex still held, after changing what pred reads. The change
  // therefore cannot slip in between a waiter's look at pred and its going to sleep.
  void Notify() { cv.notify_all(); }

  // Declared before the brain, so it outlives the brain that was given its path.
  TempFolder folder;
  std::unique_ptr<Core::BaseBrain> brain;
  // Guards what handlers share with the test thread: the lists of handled events and the offThread
  // flags. Code that changes them takes it, and WaitUntil holds it while reading them.
  os::Mutex mutex;
  // The _any variant is used because the lock is on os::Mutex, while std::condition_variable
  // accepts only a lock on std::mutex.
  std::condition_variable_any cv;
};

using EventsTest = BrainFixture;

// Each event class, posted on the brain and read back by a subscriber through the class its id names.
TEST_F(EventsTest, EveryEventArrivesWithItsPayloadOnTheBrainThread) {
  using Check = std::function<void(const Sync::Event&)>;
  // This list and the deleted one below stay owned by the test too, so the checks can compare the
  // pointers that arrive with the pointers that were posted.
  auto conversations = std::make_shared<ConversationList>(2);
  (*conversations)[0].ConnectionId = L"c1";
  auto deleted = std::make_shared<AbonentRefList>(1, Ref(AbonentType::Abonent, L"gone"));
  CorvaneCommon::SipAbonentSessionInfo session;
  session.Self = Ref(AbonentType::Abonent, L"sip-1");
  CorvaneCommon::PageSlotInfo slot;
  slot.Type = CorvaneCommon::SlotType::Slot;
  slot.Slots = {3, 9};

  // An event together with the check its handler runs on it.
  struct Case {
    Sync::EventPtr event;
    Check check;
  };
  // Entries stand in ascending order of id, since the ids are later compared as a sequence and not
  // as a set. A new event class goes in at the place of its id, and the expected range grows with
  // it.
  std::vector<Case> cases;
  cases.push_back({std::make_shared<SelfIntercomStateChangeRequestedEvent>(
                       L"c1", Ref(AbonentType::Group, L"g"), IntercomConnectionState::Speak),
                   [](const Sync::Event& e) {
                     const auto& ev = Sync::EventCast<SelfIntercomStateChangeRequestedEvent>(e);
                     EXPECT_EQ(ev.ConnectionId, L"c1");
                     EXPECT_EQ(ev.Partner, Ref(AbonentType::Group, L"g"));
                     EXPECT_EQ(ev.SelfState, IntercomConnectionState::Speak);
                   }});
  // Three entries for the three cases a receiver must tell apart: a state without a slot, a slot
  // without a state, and neither. The event carries the third as it is; leaving it out is up to
  // the sender of the server message.
  cases.push_back(
      {std::make_shared<MultipleSelfIntercomStateChangeRequestedEvent>(std::vector<SelfIntercomStateChange>{
           {L"a", Ref(AbonentType::Abonent, L"p"), IntercomConnectionState::Listen, std::nullopt},
           {L"b", Ref(AbonentType::Abonent, L"q"), std::nullopt, slot},
           {L"c", Ref(AbonentType::Abonent, L"r"), std::nullopt, std::nullopt}}),
       [slot](const Sync::Event& e) {
         const auto& ev = Sync::EventCast<MultipleSelfIntercomStateChangeRequestedEvent>(e);
         // A failed ASSERT leaves only this check. The handler goes on to record the id, so the
         // test does not also sit out the wait's time limit.
         ASSERT_EQ(ev.Changes.size(), 3u);
         EXPECT_EQ(ev.Changes[0].SelfState, IntercomConnectionState::Listen);
         EXPECT_FALSE(ev.Changes[0].Slot);
         EXPECT_FALSE(ev.Changes[1].SelfState);
         EXPECT_EQ(ev.Changes[1].Slot, slot);
         EXPECT_EQ(ev.Changes[2].Partner.Id, L"r");
         EXPECT_FALSE(ev.Changes[2].SelfState || ev.Changes[2].Slot);
       }});
  cases.push_back({std::make_shared<AbonentListResetEvent>(conversations), [&](const Sync::Event& e) {
                     // The poster's list itself, not a copy.
                     EXPECT_EQ(Sync::EventCast<AbonentListResetEvent>(e).Conversations.get(),
                               conversations.get());
                   }});
  cases.push_back(
      {std::make_shared<AbonentListUpdatedEvent>(conversations, deleted), [&](const Sync::Event& e) {
         const auto& ev = Sync::EventCast<AbonentListUpdatedEvent>(e);
         EXPECT_EQ(ev.Conversations.get(), conversations.get());
         EXPECT_EQ(ev.DeletedConversations.get(), deleted.get());
       }});
  cases.push_back(
      {std::make_shared<CaptureDeviceStateEvent>(false, L"capture lost"), [](const Sync::Event& e) {
         EXPECT_EQ(Sync::EventCast<CaptureDeviceStateEvent>(e).Data, DeviceStateInfo(false, L"capture lost"));
       }});
  cases.push_back({std::make_shared<PlaybackDeviceStateEvent>(true, L"ok"), [](const Sync::Event& e) {
                     EXPECT_EQ(Sync::EventCast<PlaybackDeviceStateEvent>(e).Data,
                               DeviceStateInfo(true, L"ok"));
                   }});
  cases.push_back(
      {std::make_shared<MakeSipCallRequestedEvent>(L"c2", Ref(AbonentType::Abonent, L"sip"), L"sip:100@h"),
       [](const Sync::Event& e) {
         const auto& ev = Sync::EventCast<MakeSipCallRequestedEvent>(e);
         EXPECT_EQ(ev.ConnectionId, L"c2");
         EXPECT_EQ(ev.SipAbonent.Id, L"sip");
         EXPECT_EQ(ev.DestSipAddr, L"sip:100@h");
       }});
  // An empty id travels like any other; the event itself refuses nothing.
  cases.push_back({std::make_shared<AbonentSipSessionInfoRequestedEvent>(Ref(AbonentType::Abonent, L"")),
                   [](const Sync::Event& e) {
                     EXPECT_TRUE(Sync::EventCast<AbonentSipSessionInfoRequestedEvent>(e).Data.Id.empty());
                   }});
  cases.push_back(
      {std::make_shared<AbonentSipSessionInfoUpdatedEvent>(session), [session](const Sync::Event& e) {
         const auto& ev = Sync::EventCast<AbonentSipSessionInfoUpdatedEvent>(e);
         // Leaves the check when there is no session, before the next line dereferences it.
         ASSERT_TRUE(ev.SessionInfo);
         EXPECT_EQ(*ev.SessionInfo, session);
       }});
  cases.push_back({std::make_shared<HangupSipCallsRequestedEvent>(Ref(AbonentType::Abonent, L"sip")),
                   [](const Sync::Event& e) {
                     EXPECT_EQ(Sync::EventCast<HangupSipCallsRequestedEvent>(e).Data.Id, L"sip");
                   }});
  // Input gain first, output gain second. The two values differ, so swapped members would show,
  // and both are exact in binary, so plain equality is enough.
  cases.push_back({std::make_shared<GainChangeEvent>(0.25f, 2.5f), [](const Sync::Event& e) {
                     const auto& ev = Sync::EventCast<GainChangeEvent>(e);
                     EXPECT_EQ(ev.InputGain, 0.25f);
                     EXPECT_EQ(ev.OutputGain, 2.5f);
                   }});
  cases.push_back({std::make_shared<MultipleChannelGainChangeEvent>(
                       std::vector<ChannelGainChange>{{L"c1", Ref(AbonentType::Abonent, L"p"), 0.5f, 0.75f}}),
                   [](const Sync::Event& e) {
                     const auto& ev = Sync::EventCast<MultipleChannelGainChangeEvent>(e);
                     ASSERT_EQ(ev.Changes.size(), 1u);
                     EXPECT_EQ(ev.Changes[0].ConnectionId, L"c1");
                     EXPECT_EQ(ev.Changes[0].InGain, 0.5f);
                     EXPECT_EQ(ev.Changes[0].OutGain, 0.75f);
                   }});
  // An empty list is still an event and must reach its subscriber.
  cases.push_back(
      {std::make_shared<MultipleOffPartnerEvent>(std::vector<OffPartner>{}), [](const Sync::Event& e) {
         EXPECT_TRUE(Sync::EventCast<MultipleOffPartnerEvent>(e).Partners.empty());
       }});
  {
    auto ev = std::make_shared<UserAuthorizationServerRequestEvent>();
    ev->NeedAuthorize = true;
    ev->HideLiterals = false;
    cases.push_back({ev, [](const Sync::Event& e) {
                       const auto& got = Sync::EventCast<UserAuthorizationServerRequestEvent>(e);
                       EXPECT_EQ(got.NeedAuthorize, std::optional<bool>(true));
                       // Absent stays distinct from false and from an empty text.
                       EXPECT_EQ(got.HideLiterals, std::optional<bool>(false));
                       EXPECT_FALSE(got.ShowLastLiteral);
                       EXPECT_FALSE(got.Login);
                       EXPECT_FALSE(got.Error);
                     }});
  }
  {
    UserAuthorizationFields fields;
    fields.Login = L"op";
    // An empty password is a value, unlike NewPassword, which is not set at all; the check expects
    // L"" for the one and nothing for the other.
    fields.Password = L"";
    fields.NeedChangePassword = true;
    cases.push_back(
        {std::make_shared<UserAuthorizationDesktopRequestEvent>(fields), [](const Sync::Event& e) {
           const auto& got = Sync::EventCast<UserAuthorizationDesktopRequestEvent>(e);
           EXPECT_EQ(got.Login, std::optional<std::wstring>(L"op"));
           EXPECT_EQ(got.Password, std::optional<std::wstring>(L""));
           EXPECT_FALSE(got.NewPassword);
           EXPECT_EQ(got.NeedChangePassword, std::optional<bool>(true));
         }});
  }

  // The desktop's ids, 22 to 36, each exactly once.
  std::vector<int> ids;
  for (const auto& c : cases) ids.push_back(c.event->GetId());
  std::vector<int> expected;
  // Both ends are included: 36 - 22 + 1 = 15 ids for the 15 cases above.
  for (int id = 22; id <= 36; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);

  std::vector<int> seen;
  bool offThread = false;
  for (const auto& c : cases) {
    // The handler owns a copy of the check. Every id is subscribed before the loop that posts, so
    // no event goes out ahead of its handler.
    brain->Subscribe(c.event->GetId(), [&, check = c.check](const Sync::Event& e) {
      check(e);
      // Taken after the check and not around it. The id is recorded last, so once the count is
      // full every check has finished.
      os::MutexLock lock(mutex);
      if (os::GetThreadId() != brain->GetBrainThreadId()) offThread = true;
      seen.push_back(e.GetId());
      Notify();
    });
  }
  for (const auto& c : cases) brain->PostEvent(c.event);
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == cases.size(); }));
  EXPECT_EQ(seen, expected);  // posting order
  EXPECT_FALSE(offThread);
}

// Two posting threads: every event arrives once, each thread's events in its order, and no handler
// overlaps another.
TEST_F(EventsTest, EventsFromTwoThreadsAreHandledOneAfterAnother) {
  constexpr int kPerThread = 300;
  // The number of handlers inside the measured stretch. fetch_add returns the old value: 0 for a
  // handler that is alone, 1 or more when another has not left yet.
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::pair<int, float>> handled;  // (id, sequence)
  bool offThread = false;

  auto handler = [&](const Sync::Event& e) {
    if (running.fetch_add(1) != 0) overlapped = true;
    // Neither thread posts a negative number, so an event whose number was not read cannot pass
    // for one in the sequence.
    float seq = -1;
    if (e.GetId() == EventIdGainChange) seq = Sync::EventCast<GainChangeEvent>(e).InputGain;
    if (e.GetId() == EventIdMultipleChannelGainChange)
      seq = Sync::EventCast<MultipleChannelGainChangeEvent>(e).Changes.at(0).InGain;
    std::this_thread::yield();  // widens the window a concurrent handler would need
    // Leaves the measured stretch before taking the mutex. With the lock around the whole handler,
    // the lock itself would keep handlers apart and hide an overlap.
    running.fetch_sub(1);
    os::MutexLock lock(mutex);
    if (os::GetThreadId() != brain->GetBrainThreadId()) offThread = true;
    handled.emplace_back(e.GetId(), seq);
    Notify();
  };
  // Both subscriptions use the same captured counters, so a gain event overlapping a channel gain
  // event is noticed as well.
  brain->Subscribe(EventIdGainChange, handler);
  brain->Subscribe(EventIdMultipleChannelGainChange, handler);

  // Each thread posts one class only, so the id of a handled event tells which thread it came
  // from. The sequence number travels as the input gain; 0 to 299 are exact as floats.
  std::thread first([&] {
    for (int i = 0; i < kPerThread; ++i) brain->PostEvent(std::make_shared<GainChangeEvent>(float(i), 0.0f));
  });
  std::thread second([&] {
    for (int i = 0; i < kPerThread; ++i)
      brain->PostEvent(std::make_shared<MultipleChannelGainChangeEvent>(
          std::vector<ChannelGainChange>{{L"c", IntercomAbonentRef(), float(i), 0.0f}}));
  });
  // Joined before the ASSERT below: leaving the test with a joinable std::thread would end the
  // process.
  first.join();
  second.join();
  ASSERT_TRUE(WaitUntil([&] { return handled.size() == 2u * kPerThread; }));
  EXPECT_FALSE(overlapped.load());
  EXPECT_FALSE(offThread);
  // Nothing is promised about how the two threads interleave, so the record is split by id before
  // the order is checked.
  std::vector<float> fromFirst, fromSecond;
  for (const auto& [id, seq] : handled) (id == EventIdGainChange ? fromFirst : fromSecond).push_back(seq);
  ASSERT_EQ(fromFirst.size(), size_t(kPerThread));
  ASSERT_EQ(fromSecond.size(), size_t(kPerThread));
  // With 300 entries in each list, entry i being equal to i rules out a lost, a repeated and a
  // swapped event at once.
  for (int i = 0; i < kPerThread; ++i) {
    EXPECT_EQ(fromFirst[i], float(i));
    EXPECT_EQ(fromSecond[i], float(i));
  }
}

}  // namespace
