/*
 * Runs the checker on small source trees written to a temporary folder and compares the violations
 * as printed lines. Each test starts from a tree that breaks no rule, then adds or replaces single
 * files, so whatever is reported comes from that change. Where a test looks at the first line
 * only, it relies on the checker's order: READMEs, then the list of OS header places, then
 * sources.
 */
#include "layering_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// A small tree: platform < base < core < net, net may use base and platform only.
class LayeringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps tests that run at the same time out of each other's trees.
    root_ = fs::temp_directory_path() / ("layering_" + std::to_string(std::random_device{}()));
    Write("CMakeLists.txt", "foreach(lib platform base core net)\n  add_subdirectory(src/${lib})\nendforeach()\n");
    Write("src/platform/README.md", "# platform\nMay use:\n");
    Write("src/base/README.md", "# base\nMay use: platform\n");
    Write("src/core/README.md", "# core\nMay use: base, platform\n");
    Write("src/net/README.md", "# net\nThe network.\nMay use: base, platform\n");
    // The starting tree already holds includes that must pass: an OS header in base, a library's
    // own header, a listed library and a standard header without a folder.
    Write("src/base/file.cpp", "#include <unistd.h>\n#include \"base/file.h\"\n");
    Write("src/net/sock.cpp", "#include \"net/sock.h\"\n#include \"base/file.h\"\n#include <vector>\n");
    Write("tools/layering/os_header_places.txt", "# glob reason\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces the whole file if it exists. The stream is a temporary, so the text is flushed and
  // closed before Check reads the tree.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  // Rereads the tree on each call, so a test can change files and check again.
  std::vector<std::string> Check() {
    std::vector<std::string> lines;
    for (const auto& v : layering::CheckTree(root_))
      lines.push_back(v.file + ":" + std::to_string(v.line) + ": " + v.text);
    return lines;
  }

  fs::path root_;
};

TEST_F(LayeringFixture, IncludeOfAnUnlistedLibraryFailsAndPassesOnceRemoved) {
  EXPECT_TRUE(Check().empty());
  // The forbidden include stands on the second line, so the expected text also pins the line
  // count, which starts at 1.
  Write("src/net/sock.cpp", "#include \"net/sock.h\"\n#include \"core/key_storage.h\"\n");
  auto lines = Check();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "src/net/sock.cpp:2: includes \"core/key_storage.h\": net may not use core "
            "(src/net/README.md: May use: base, platform)");
  Write("src/net/sock.cpp", "#include \"net/sock.h\"\n");
  EXPECT_TRUE(Check().empty());
}

// Each row changes one file and must yield exactly one violation or none, which also shows that
// one broken rule does not set off another.
TEST_F(LayeringFixture, RulesOnReadmesKitsAndOsHeaders) {
  struct Case {
    const char* file;
    const char* text;
    const char* expect;  // substring of the single violation, or "" for none
  };
  // The rows include near misses: <net/if.h> within the library net is still the system's header,
  // a test file gets no exemption for OS headers, a kit of an unlisted library fails even from a
  // test, and a benchmark may include both core and its kit.
  const Case cases[] = {
      {"src/net/poller.cpp", "#include <sys/epoll.h>\n", "operating-system headers belong in platform or base"},
      {"src/platform/poller.cpp", "#include <sys/epoll.h>\n", ""},
      {"src/net/if.cpp", "#include <net/if.h>\n", "operating-system headers"},
      {"src/net/x_test.cpp", "#include <unistd.h>\n", "operating-system headers"},
      {"src/net/kit_user.cpp", "#include \"base_testing/temp_folder.h\"\n", "a test kit is for tests"},
      {"src/net/kit_user_test.cpp", "#include \"base_testing/temp_folder.h\"\n", ""},
      {"src/net/testing/peer.h", "#include \"base_testing/temp_folder.h\"\n", ""},
      {"src/net/kit2_test.cpp", "#include \"core_testing/fake_filer.h\"\n", "net may not use core"},
      {"bench/net_bench.cpp", "#include \"core/key_storage.h\"\n#include \"core_testing/x.h\"\n", ""},
      {"src/core/README.md", "# core\nMay use: base, net\n", "core may not use net: it is not below core"},
      {"src/core/README.md", "# core\nMay use: base, OpenSSL\n", "\"OpenSSL\" in the May use line is not a library"},
      {"src/core/README.md", "# core\nUses base.\n", "no \"May use:\" line"},
      {"src/net/quoted.cpp", "#include \"unrelated/thing.h\"\n#include <openssl/ssl.h>\n", ""},
  };
  for (const auto& c : cases) {
    // Called by hand to give each row a fresh tree; otherwise the file of an earlier row would add
    // its violations to later ones. The framework's own SetUp and TearDown cover the first and the
    // last tree.
    TearDown();
    SetUp();
    Write(c.file, c.text);
    auto lines = Check();
    if (*c.expect == 0) {
      EXPECT_TRUE(lines.empty()) << c.file << ": " << (lines.empty() ? "" : lines[0]);
    } else {
      // Stops the test on a wrong count, since the next line reads the first element.
      ASSERT_EQ(lines.size(), 1u) << c.file;
      EXPECT_NE(lines[0].find(c.expect), std::string::npos) << lines[0];
    }
  }
}

TEST_F(LayeringFixture, ListedPlaceAllowsAnOsHeaderOnlyWithAReason) {
  Write("src/net/poller.cpp", "#include <sys/epoll.h>\n");
  Write("tools/layering/os_header_places.txt", "src/net/*.cpp  sockets are this library's job\n");
  EXPECT_TRUE(Check().empty());
  Write("tools/layering/os_header_places.txt", "src/net/*.cpp\n");
  auto lines = Check();
  // Two, because a glob without a reason is reported and also ignored, so the include in
  // poller.cpp fails again. The places file is read before the sources, which puts its line first.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("needs its reason"), std::string::npos);
}

}  // namespace

namespace {

// QML modules are libraries src/qml/<module> with headers under qml/<module>/ and kits qml_<module>_testing.
TEST_F(LayeringFixture, QmlModulesAndTheProgramAreLibrariesOfTheirOwn) {
  // Replaces the link order; the base, core and net files from SetUp stay and must still pass
  // under it.
  Write("CMakeLists.txt", "foreach(lib platform base core net qml/common qml/desktop app)\nendforeach()\n");
  Write("src/qml/common/README.md", "# qml/common\nMay use: base, platform\n");
  Write("src/qml/desktop/README.md", "# qml/desktop\nMay use: qml/common, base\n");
  Write("src/app/README.md", "# app\nMay use: qml/desktop, qml/common, net, base\n");
  Write("src/qml/common/reg.cpp", "#include \"qml/common/reg.h\"\n#include \"base/file.h\"\n");
  // The kit's folder has an underscore where the library has a slash; the include passes because
  // this is a test source and qml/common is listed.
  Write("src/qml/desktop/main_test.cpp", "#include \"qml_common_testing/kit.h\"\n#include \"qml/common/reg.h\"\n");
  Write("src/app/main.cpp", "#include \"qml/desktop/x.h\"\n#include \"net/sock.h\"\n");
  EXPECT_TRUE(Check().empty());

  Write("src/qml/common/up.cpp", "#include \"qml/desktop/x.h\"\n");
  auto lines = Check();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "src/qml/common/up.cpp:1: includes \"qml/desktop/x.h\": qml/common may not use qml/desktop "
                      "(src/qml/common/README.md: May use: base, platform)");
  // qml/common may not use qml/desktop either, but only the kit rule is reported, as it is checked
  // first.
  Write("src/qml/common/up.cpp", "#include \"qml_desktop_testing/k.h\"\n");
  lines = Check();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("a test kit is for tests"), std::string::npos) << lines[0];
  // Clears the bad include, so what follows comes from the README change alone.
  Write("src/qml/common/up.cpp", "\n");
  // This drops qml/common and base from the list too, so both includes of main_test.cpp now fail
  // along with the README. That is why the count is left open and only the first line, the
  // README's, is compared.
  Write("src/qml/desktop/README.md", "# qml/desktop\nMay use: app\n");
  lines = Check();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("qml/desktop may not use app: it is not below"), std::string::npos) << lines[0];
}

}  // namespace
