/*
 * Checks the text form of stack dumps: order, numbering, skipping, unresolved addresses and
 * cutting. Outer calls Inner, which calls DumpStack, so the two innermost lines are known in
 * advance; Lines and ParseFrame take the text apart for comparison. The last test passes made-up
 * addresses to FormatStackFrames and needs no real stack.
 */
#include "platform/stack_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace stack_trace_probe {

// External linkage, so that the exported symbol table names them.
__attribute__((noinline)) std::string Inner(int skip) {
  std::string s = platform::DumpStack(skip);
  asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
  return s;
}
__attribute__((noinline)) std::string Outer(int skip) {
  std::string s = Inner(skip);
  asm volatile("" ::: "memory");
  return s;
}

}  // namespace stack_trace_probe

namespace {

struct Frame {
  unsigned number = 0;
  // Start address of the resolved symbol, or the frame's own address when it is unresolved.
  unsigned long long start = 0;
  std::string name;
};

// Parses "\tNN 0xHEX name"; false when the line has another form.
bool ParseFrame(const std::string& line, Frame* f) {
  int used = 0;
  // %n is not counted in the result, so a full match returns 2. It stores where the name begins:
  // for "\t02 0x10 main" that is 9.
  if (sscanf(line.c_str(), "\t%u 0x%llX %n", &f->number, &f->start, &used) != 2 || used == 0) return false;
  // sscanf would also accept a single digit, so the two-digit minimum is checked by position.
  if (line.size() < 4 || line[1] < '0' || line[1] > '9' || line[2] < '0' || line[2] > '9') return false;
  f->name = line.substr(static_cast<size_t>(used));
  return !f->name.empty();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return out;
}

TEST(StackTrace, DumpNamesCallersInOrderAndCountsDownToZero) {
  std::string text = stack_trace_probe::Outer(0);
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> lines = Lines(text);
  Frame f;
  ASSERT_TRUE(ParseFrame(lines.front(), &f)) << lines.front();
  // Searching backwards from position 0 is a prefix test; the demangled name goes on with its
  // parameter list.
  EXPECT_EQ(f.name.rfind("stack_trace_probe::Inner", 0), 0u) << text;
  ASSERT_TRUE(ParseFrame(lines[1], &f)) << lines[1];
  EXPECT_EQ(f.name.rfind("stack_trace_probe::Outer", 0), 0u) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(ParseFrame(lines[i], &f)) << lines[i];
    // Numbers count down from the whole capture: with 7 frames and the first dropped, six lines
    // run from 05 to 00.
    EXPECT_EQ(f.number, lines.size() - 1 - i);
  }
}

TEST(StackTrace, SkipLeavesOutInnerFramesAndTooLargeSkipGivesNothing) {
  std::string text = stack_trace_probe::Outer(1);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("stack_trace_probe::Inner"), std::string::npos) << text;
  EXPECT_NE(Lines(text).front().find("stack_trace_probe::Outer"), std::string::npos) << text;
  EXPECT_EQ(stack_trace_probe::Outer(100000), "");
}

TEST(StackTrace, UnresolvedFrameShowsItsOwnAddressAndLongTextIsCut) {
  void* frames[3] = {reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20),
                     reinterpret_cast<void*>(0x30)};
  char buf[256];
  size_t n = platform::FormatStackFrames(frames, 3, 1, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "\t01 0x20 unresolved\n\t00 0x30 unresolved\n");

  char small[10];
  n = platform::FormatStackFrames(frames, 3, 0, small, sizeof small);
  // Ten bytes hold nine characters and the NUL, and the result counts what was stored, not what
  // was needed.
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(std::string(small), "\t02 0x10 ");
}

}  // namespace
