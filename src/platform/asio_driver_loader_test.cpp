/*
 * Exercises the driver loader on real shared objects copied into a temporary folder. The fixture
 * builds that folder with exact modes, and each test that needs a driver copies one in under a
 * name and with permissions of its choice. The refusal tests compare part of the error text as
 * well as the null result, which shows which check stopped the load. Two tests go on to call
 * through the loaded function table, one of them until the driver has made buffer switches by
 * itself.
 */
#include "platform/asio_driver_loader.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/program_folder.h"
#include "platform_testing/asio_loopback_control.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class AsioDriverLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a writable string, which then serves
    // as the root path.
    std::string tmpl = (fs::temp_directory_path() / "orv-asio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    folder_ = root_ + "/asio";
    ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
    // mkdir's mode is cut down by the umask; chmod sets it exactly, so the loader's mode check
    // sees the same bits on each machine.
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Copy(const std::string& from, const std::string& name, mode_t mode = 0755) {
    fs::copy_file(from, folder_ + "/" + name);
    // Set explicitly, since the tests depend on exact write bits and not on those of the source
    // file.
    ASSERT_EQ(::chmod((folder_ + "/" + name).c_str(), mode), 0);
  }

  std::string root_;
  std::string folder_;
};

TEST_F(AsioDriverLoaderTest, DefaultFolderIsAsioBesideTheProgram) {
  EXPECT_EQ(DefaultAsioDriverFolder(), ProgramFolder() + "/asio");
}

TEST_F(AsioDriverLoaderTest, ListsRegularFilesOnlySortedWithoutCase) {
  Copy(platform_testing::AsioLoopbackDriverPath(), "b-drv");
  Copy(platform_testing::AsioLoopbackDriverPath(), "A-drv");
  Copy(platform_testing::AsioLoopbackDriverPath(), "C-drv");
  fs::create_directory(folder_ + "/sub");
  fs::create_symlink(folder_ + "/A-drv", folder_ + "/link");
  // Plain byte order would give A-drv, C-drv, b-drv, because capitals sort before small letters.
  // The directory and the symlink must be missing although the link leads to a listed file.
  EXPECT_EQ(ListAsioDrivers(folder_), (std::vector<std::string>{"A-drv", "b-drv", "C-drv"}));
  EXPECT_TRUE(ListAsioDrivers(root_ + "/missing").empty());
}

TEST_F(AsioDriverLoaderTest, LoadsAListedDriverAndCallsIt) {
  Copy(platform_testing::AsioLoopbackDriverPath(), "loop");
  // Starts out filled, to show that a successful load clears the text.
  std::string error = "stale";
  std::unique_ptr<AsioDriverLibrary> driver = AsioDriverLibrary::Load(folder_, "loop", &error);
  ASSERT_TRUE(driver) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(driver->Name(), "loop");
  // The functions belong to the loaded library, so driver has to outlive their use.
  const AsioDriverFunctions& f = driver->Functions();
  ASIODriverInfo info{};
  ASSERT_EQ(f.init(&info), ASE_OK);
  int32_t in = 0, out = 0;
  EXPECT_EQ(f.getChannels(&in, &out), ASE_OK);
  EXPECT_EQ(in, 2);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(f.exit(), ASE_OK);
}

TEST_F(AsioDriverLoaderTest, RefusesWhatIsNotASafeCompleteDriver) {
  const std::string good = platform_testing::AsioLoopbackDriverPath();
  Copy(good, "group-writable", 0775);
  Copy(good, "world-writable", 0757);
  Copy(platform_testing::AsioLoopbackWrongVersionPath(), "old-version");
  Copy(platform_testing::AsioLoopbackNoEntryPath(), "no-entry");
  { std::ofstream(folder_ + "/text") << "not a shared object"; }
  // The braces above close the stream, so the text is written out before the load. Mode 0644
  // passes the permission check, which leaves dlopen as the step that refuses this file.
  ASSERT_EQ(::chmod((folder_ + "/text").c_str(), 0644), 0);
  Copy(good, "target");
  // The link leads to a driver that loads under its own name at the end of this test, so the
  // refusal is due to the link alone.
  fs::create_symlink(folder_ + "/target", folder_ + "/link");
  struct Case {
    std::string name;
    std::string why;
  };
  // Each entry pairs a name with the text of the check expected to stop it. "../asio/target" does
  // lead to a good file, but no directory entry has that name.
  const Case cases[] = {
      {"group-writable", "writable by group or others"},
      {"world-writable", "writable by group or others"},
      {"old-version", "interface version 0"},
      {"no-entry", "has no orv_asio_driver_functions"},
      {"text", "cannot load"},
      {"link", "no driver file"},
      {"../asio/target", "no driver file"},
      {"missing", "no driver file"},
      {"", "no driver file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AsioDriverLibrary::Load(folder_, c.name, &error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  // Shows that the folder itself passes the checks, so the refusals above came from the single
  // files.
  EXPECT_TRUE(AsioDriverLibrary::Load(folder_, "target", &error)) << error;
}

// Global because the callback is a lambda without captures, and atomic because switches may arrive
// on another thread while the test polls.
std::atomic<int> g_switches{0};

// A program cannot reach the loop-back driver's switches: the environment sets it up, and it then
// makes its buffer switches by itself. (A copy is a loaded object of its own, which reads the
// environment afresh.)
TEST_F(AsioDriverLoaderTest, TheLoopBackDriverRunsByItselfAsTheEnvironmentSays) {
  Copy(platform_testing::AsioLoopbackDriverPath(), "runs");
  // Has to be set before the driver's first call, which is when it reads the variable.
  ASSERT_EQ(::setenv("ORV_ASIO_LOOPBACK", "realtime,rate=48000,size=128", 1), 0);
  std::string error;
  std::unique_ptr<AsioDriverLibrary> driver = AsioDriverLibrary::Load(folder_, "runs", &error);
  ASSERT_TRUE(driver) << error;
  const AsioDriverFunctions& f = driver->Functions();
  ASIODriverInfo info{};
  // The driver reads the environment at its first call.
  ASSERT_EQ(f.init(&info), ASE_OK);
  ::unsetenv("ORV_ASIO_LOOPBACK");
  double rate = 0;
  EXPECT_EQ(f.getSampleRate(&rate), ASE_OK);
  EXPECT_EQ(rate, 48000.0);
  int32_t minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
  EXPECT_EQ(f.getBufferSize(&minSize, &maxSize, &preferred, &granularity), ASE_OK);
  EXPECT_EQ(preferred, 128);
  // One input and one output, both channel 0; the driver fills in the null buffer pointers.
  ASIOBufferInfo buffers[2] = {{1, 0, {nullptr, nullptr}}, {0, 0, {nullptr, nullptr}}};
  ASIOCallbacks callbacks{};
  callbacks.bufferSwitch = [](long, ASIOBool) { g_switches.fetch_add(1); };
  ASSERT_EQ(f.createBuffers(buffers, 2, preferred, &callbacks), ASE_OK);
  ASSERT_EQ(f.start(), ASE_OK);
  // At 48000 frames per second a switch of 128 frames comes about every 2.7 ms, so 20 take some 53
  // ms. The deadline matters only if the driver stalls.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (g_switches.load() < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(g_switches.load(), 20);
  // Stopped before driver goes out of scope, so that no switch runs in a library being unloaded.
  EXPECT_EQ(f.stop(), ASE_OK);
  EXPECT_EQ(f.exit(), ASE_OK);
}

TEST_F(AsioDriverLoaderTest, RefusesAnUnsafeFolder) {
  Copy(platform_testing::AsioLoopbackDriverPath(), "loop");
  // The file keeps mode 0755, so only the folder's group write bit can cause the refusal.
  ASSERT_EQ(::chmod(folder_.c_str(), 0775), 0);
  std::string error;
  EXPECT_FALSE(AsioDriverLibrary::Load(folder_, "loop", &error));
  EXPECT_NE(error.find("driver folder"), std::string::npos) << error;

  // Restored so that the link is the only thing left to refuse.
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  const std::string linked = root_ + "/linked";
  fs::create_directory_symlink(folder_, linked);
  // The listing follows the link and finds "loop"; the load then fails at its own open of the
  // folder with O_NOFOLLOW, which the expected text confirms.
  EXPECT_FALSE(AsioDriverLibrary::Load(linked, "loop", &error));
  EXPECT_NE(error.find("cannot open the driver folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
