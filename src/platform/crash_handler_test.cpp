/*
 * Tests the crash handler by crashing real child processes, and its formatting functions by direct
 * calls. A child is this same binary started again: a static initializer finds two environment
 * variables, installs the handler and provokes the requested fault, so the child never gets as far
 * as main. The handler's writer appends to a log file, and the parent judges the outcome from that
 * log and the wait status. The mode strings tie both sides together: what a test passes to
 * RunChild must be a mode that Run knows, or the child exits normally and the test fails.
 */
#include "platform/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// What the child process does. External linkage so that the crash stack can name them.
namespace crash_child {

// Opened before the handler is installed, so that the writer only has to call write during a
// crash.
int g_logFd = -1;
// Nothing sets it; being volatile, it must be read on each call, so the compiler cannot treat the
// recursion as endless and drop it.
volatile bool g_stopRecursion = false;

// Repeats after a short write and gives up on an error, as there is nowhere to report one. It
// calls nothing but write, which is allowed in a signal handler.
void WriteToLog(const char* text, size_t length, void*) {
  while (length > 0) {
    ssize_t n = write(g_logFd, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void DerefNull();

// Faults while the handler is running. The fixed line, 15 bytes long, proves that the writer was
// reached; the report text is ignored.
void FaultingWriter(const char* text, size_t length, void* context) {
  WriteToLog("writer entered\n", 15, context);
  DerefNull();
}

void HangingWriter(const char* text, size_t length, void* context) {
  WriteToLog("writer entered\n", 15, context);
  // pause returns after a handled signal, hence the loop; only a signal that ends the process gets
  // out of it.
  for (;;) pause();  // as if stuck on a lock the failing thread held
}

// The faults go through inline assembly where the sanitizers would catch them first.
__attribute__((noinline)) void DerefNull() {
#if defined(__x86_64__)
  // The volatile pointer hides the null value from the optimizer.
  void* volatile p = nullptr;
  asm volatile("movl (%0), %%eax" : : "r"(p) : "eax", "memory");
#else
  *static_cast<volatile int*>(nullptr) = 0;
#endif
}

__attribute__((noinline)) int DivideByZero(int a) {
#if defined(__x86_64__)
  int zero = 0;
  int r;
  // cltd extends a into edx:eax, the 64-bit dividend of idivl; the zero divisor then raises
  // SIGFPE.
  asm volatile("cltd\n\tidivl %2" : "=a"(r) : "a"(a), "r"(zero) : "edx");
  return r;
#else
  volatile int zero = 0;
  return a / zero;
#endif
}

__attribute__((noinline)) void IllegalInstruction() { __builtin_trap(); }

__attribute__((noinline)) int Recurse(int depth) {
  // Takes at least 512 bytes of stack per call. Reading pad after the inner call returns also
  // stops the compiler from turning the recursion into a loop, which would never overflow.
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  if (g_stopRecursion) return 0;
  return Recurse(depth + 1) + pad[0];
}

__attribute__((noinline)) void ThrowUncaught() { throw std::runtime_error("nobody catches this"); }

void Run(const std::string& mode) {
  // These two modes need writers of their own. DerefNull does not return under them, so the
  // install further down is not reached.
  if (mode == "second-fault") {
    platform::InstallCrashHandler(FaultingWriter, nullptr);
    DerefNull();
  }
  if (mode == "hanging-writer") {
    platform::InstallCrashHandler(HangingWriter, nullptr);
    DerefNull();
  }
  platform::InstallCrashHandler(WriteToLog, nullptr);
  if (mode == "null-on-thread") {
    // The new thread sets up no alternate signal stack, so the handler runs on its normal stack,
    // which still has room.
    std::thread([] { DerefNull(); }).join();
  } else if (mode == "divide") {
    DivideByZero(7);
  } else if (mode == "illegal") {
    IllegalInstruction();
  } else if (mode == "overflow-on-thread") {
    std::thread([] {
      // An alternate stack belongs to one thread, and installing the handler sets it up only for
      // the installing thread. Without this call the handler would have no stack to run on after
      // the overflow.
      platform::EnsureCrashSignalStack();
      Recurse(0);
    }).join();
  } else if (mode == "uncaught") {
    ThrowUncaught();
  }
}

// Runs before main when the test binary was started as a crash child.
const bool g_ran = [] {
  const char* mode = getenv("ORV_CRASH_CHILD");
  const char* log = getenv("ORV_CRASH_LOG");
  // The normal test run takes this way out and goes on to main.
  if (mode == nullptr || log == nullptr) return false;
  g_logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  Run(mode);
  // The parent sees a normal exit, which each child test counts as a failure. Returning would
  // carry the child on into main.
  _exit(0);  // no crash happened
}();

}  // namespace crash_child

namespace {

struct Frame {
  unsigned number = 0;
  unsigned long long start = 0;
  std::string name;
};

// Parses "\tNN 0xHEX name"; false when the line has another form.
bool ParseFrame(const std::string& line, Frame* f) {
  // sscanf does not count %n in its result, so used still being 0 shows that it stopped early. For
  // "\t03 0x401A20 main" the number is 3, the start 0x401A20 and used 13, which leaves "main" as
  // the name.
  int used = 0;
  if (line.size() < 4 || line[0] != '\t' || !isdigit(line[1]) || !isdigit(line[2])) return false;
  if (sscanf(line.c_str(), "\t%u 0x%llX %n", &f->number, &f->start, &used) != 2 || used == 0) return false;
  f->name = line.substr(static_cast<size_t>(used));
  return !f->name.empty();
}

// The defaults describe a child that could not be started or was killed for hanging: signal stays
// 0, so the tests' signal checks fail too.
struct ChildResult {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  std::string log;
};

class CrashHandlerChild : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orv-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code remove_all reports a failed clean-up there instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Starts the binary again with mode and log path in its environment, polls until it ends and
  // returns its wait status and log. Each mode has its own log name, so children of one test do
  // not mix their output.
  ChildResult RunChild(const std::string& mode) {
    std::string log = dir_ + "/" + mode + ".log";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string v = *e;
      // Inherited settings are dropped, because getenv could find an old entry before the one
      // added below.
      if (v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("ORV_CRASH_", 0) == 0) continue;
      env.push_back(v);
    }
    // The sanitizers' own fault handlers would report first.
    env.push_back(
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
        "use_sigaltstack=0:detect_leaks=0");
    env.push_back("ORV_CRASH_CHILD=" + mode);
    env.push_back("ORV_CRASH_LOG=" + log);
    // Points into the strings of env, which must not change from here until the spawn.
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    // The filter excludes all tests, so a child that did reach main would not start children in
    // turn.
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=-*";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    ChildResult r;
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
      ADD_FAILURE() << "spawn failed";
      return r;
    }
    // A hang is a failure of its own, not a time-out of the whole test program.
    int status = 0;
    // Well above the handler's own limit of 20 seconds for a report, so a writer that hangs is
    // ended by the handler first.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // Collects the killed child, so that no zombie stays behind.
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "child " << mode << " hung";
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.exited = WIFEXITED(status);
    if (r.exited) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    std::ifstream in(log, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    r.log = ss.str();
    return r;
  }

  std::string dir_;
};

// A null function means that the stack need not start at the function that caused the crash.
struct CrashCase {
  const char* mode;
  const char* codeAndName;
  const char* function;  // the innermost frame of the stack text
};

TEST_F(CrashHandlerChild, EachFaultWritesItsLineAndStackThenAborts) {
  const CrashCase cases[] = {
      {"null-on-thread", "0xC0000005 ACCESS_VIOLATION", "crash_child::DerefNull()"},
      {"divide", "0xC0000094 INTEGER_DIVIDE_BY_ZERO", "crash_child::DivideByZero(int)"},
      {"illegal", "0xC000001D ILLEGAL_INSTRUCTION", "crash_child::IllegalInstruction()"},
      {"overflow-on-thread", "0xC0000005 ACCESS_VIOLATION", "crash_child::Recurse(int)"},
      {"uncaught", "0xE06D7363 UNKNOWN", nullptr},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildResult r = RunChild(c.mode);
    EXPECT_FALSE(r.exited);
    // The handler reports the fault and then aborts, so the parent sees SIGABRT and not the
    // original signal.
    EXPECT_EQ(r.signal, SIGABRT);

    size_t nl = r.log.find('\n');
    ASSERT_NE(nl, std::string::npos) << r.log;
    std::string line = r.log.substr(0, nl + 1);
    const std::string head = std::string("\tEXCEPTION code: ") + c.codeAndName + " on thread ";
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    char tid[32] = {};
    unsigned long long address = 0;
    int used = 0;
    // The thread id stays text, so that its padding can be checked. Only the two values count
    // towards the result; %n stores how far the match went.
    ASSERT_EQ(sscanf(line.c_str() + head.size(), "%31[0-9] address: 0x%llX\n%n", tid, &address, &used), 2)
        << line;
    EXPECT_GE(strlen(tid), 8u) << line;
    // The match has to end exactly at the line's end, so nothing may follow the address.
    EXPECT_EQ(head.size() + static_cast<size_t>(used), line.size()) << line;

    std::istringstream frames(r.log.substr(nl + 1));
    std::string text;
    std::vector<Frame> parsed;
    while (std::getline(frames, text)) {
      Frame f;
      ASSERT_TRUE(ParseFrame(text, &f)) << text;
      if (!parsed.empty()) {
        // Frames are numbered downwards from the innermost, for example 3, 2, 1, 0; the check
        // after the loop demands that the last one is 0.
        EXPECT_EQ(f.number + 1, parsed.back().number) << r.log;
      }
      parsed.push_back(f);
    }
    ASSERT_FALSE(parsed.empty()) << r.log;
    EXPECT_EQ(parsed.back().number, 0u) << r.log;
    if (c.function != nullptr) {
      // The stack starts at the faulting function, and the crash address lies inside it.
      EXPECT_EQ(parsed.front().name, c.function) << r.log;
      EXPECT_GE(address, parsed.front().start);
      // Allows 4096 bytes for the function, ample for these small ones.
      EXPECT_LT(address, parsed.front().start + 4096);
    } else {
      // Frames of the C++ runtime lie between the throw and the terminate handler, so the function
      // only has to appear somewhere.
      EXPECT_NE(r.log.find("crash_child::ThrowUncaught()"), std::string::npos) << r.log;
    }
  }
}

TEST_F(CrashHandlerChild, FaultInsideTheHandlerStillEndsTheProcess) {
  ChildResult r = RunChild("second-fault");
  EXPECT_FALSE(r.exited);
  // SIGSEGV is blocked while its handler runs, so a second one ends the process by the default
  // action, before the handler can reach its abort.
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_EQ(r.log, "writer entered\n");
}

TEST_F(CrashHandlerChild, WriterThatHangsStillLetsTheProcessEnd) {
  ChildResult r = RunChild("hanging-writer");  // the report's real time limit
  EXPECT_FALSE(r.exited);
  // The alarm armed before the writer was called ends the process, so this test lasts about 20
  // seconds.
  EXPECT_EQ(r.signal, SIGALRM);
  EXPECT_EQ(r.log, "writer entered\n");
}

TEST(CrashHandler, ExceptionNames) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0xC0000005, "ACCESS_VIOLATION"},
      {0xC0000006, "IN_PAGE_ERROR"},
      {0xC000001D, "ILLEGAL_INSTRUCTION"},
      {0xC0000094, "INTEGER_DIVIDE_BY_ZERO"},
      {0xC00000FD, "STACK_OVERFLOW"},
      {0xC0000093, "FLOAT_UNDERFLOW  "},
      {0x40000005, "SEGMENT_NOTIFICATION"},
      {0xC000013A, "CONTROL_C_EXIT"},
      {0xE06D7363, "UNKNOWN"},
      {0, "UNKNOWN"},
  };
  // Codes outside the table, such as the one for C++ exceptions, give UNKNOWN. The two spaces
  // after FLOAT_UNDERFLOW are part of the name.
  for (auto [code, name] : cases) {
    EXPECT_STREQ(platform::ExceptionCodeName(code), name) << std::hex << code;
  }

  EXPECT_EQ(platform::ExceptionCodeForSignal(SIGSEGV), 0xC0000005u);
  EXPECT_EQ(platform::ExceptionCodeForSignal(SIGFPE), 0xC0000094u);
  EXPECT_EQ(platform::ExceptionCodeForSignal(SIGILL), 0xC000001Du);
  EXPECT_EQ(platform::ExceptionCodeForSignal(SIGBUS), 0xC0000006u);
  // A signal without a mapping gives 0.
  EXPECT_EQ(platform::ExceptionCodeForSignal(SIGTERM), 0u);
}

TEST(CrashHandler, CrashLineFormat) {
  char buf[300];
  size_t n = platform::FormatCrashLine(buf, sizeof buf, 0xC0000005, 1234, 0x7F00DEADBEEFull);
  EXPECT_EQ(std::string(buf, n),
            "\tEXCEPTION code: 0xC0000005 ACCESS_VIOLATION on thread 00001234 address: 0x7F00DEADBEEF\n");
  // Eight digits are a minimum, so a nine-digit thread id is not cut. The name's two trailing
  // spaces and the separator make three in a row.
  n = platform::FormatCrashLine(buf, sizeof buf, 0xC0000093, 123456789, 0);
  EXPECT_EQ(std::string(buf, n),
            "\tEXCEPTION code: 0xC0000093 FLOAT_UNDERFLOW   on thread 123456789 address: 0x0\n");

  // A capacity of 20 leaves 19 characters and the terminator: the text is cut right after "0x",
  // and the result is the length written, not the length wanted.
  char small[20];
  n = platform::FormatCrashLine(small, sizeof small, 0xC0000005, 1, 1);
  EXPECT_EQ(n, 19u);
  EXPECT_EQ(std::string(small), "\tEXCEPTION code: 0x");
}

}  // namespace
