#include "gui/gui_thread_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "uicommon_testing/gui_test_app.h"

namespace {

using CrvDesktop::GuiThreadQueue;

TEST(GuiThreadQueue, TasksFromOtherThreadsRunOnTheGuiThreadInPostingOrder) {
  testing_support::EnsureGuiApplication();
  GuiThreadQueue queue;
  std::vector<int> order;
  std::vector<bool> onGui;
  const auto guiThread = std::this_thread::get_id();
  auto post = queue.poster();
  std::thread other([&] {
    for (int i = 0; i < 100; ++i)
      post([&, i] {
        order.push_back(i);
        onGui.push_back(std::this_thread::get_id() == guiThread);
      });
  });
  other.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the GUI thread takes it
  ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return order.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(std::count(onGui.begin(), onGui.end(), true), 100);

  // On the GUI thread with nothing pending a task runs at once; behind pending ones it waits.
  int ran = 0;
  queue.post([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  post([&] { ran += 10; });
  queue.post([&] { ran *= 2; });
  EXPECT_EQ(ran, 1);
  queue.runPending();
  EXPECT_EQ(ran, 22);
}

TEST(GuiThreadQueue, APosterOutlivingItsQueueDropsItsTasks) {
  testing_support::EnsureGuiApplication();
  GuiThreadQueue::Poster post;
  bool ran = false;
  {
    GuiThreadQueue queue;
    post = queue.poster();
    EXPECT_TRUE(post([&] { ran = true; }));  // pending when the queue goes
  }
  EXPECT_FALSE(post([&] { ran = true; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
