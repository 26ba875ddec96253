/*
 * Checks the printed form of ErrInfo, the rule that one unchecked object reports, and how the text
 * setters change kind and text. The reporting tests put a fake log in place and let objects die in
 * inner blocks, because the line is written by the destructor and can be counted only afterwards.
 * Tests without that interest call SetChecked at the end, which keeps the destructor from writing.
 */
#include "base/err_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "base/string_utils.h"
#include "testing/fake_process_log.h"

using testing_support::ScopedFakeLog;

namespace {

// Returns an unchecked error with a fixed location, which the log tests expect to find as
// "Method=Foo::Make File=x.cpp:7 ".
ErrInfo MakeError() {
  ErrInfo err("Foo::Make", "src/x.cpp", 7);
  err.SetErrorText(L"made");
  return err;
}

TEST(ErrInfoTest, DefaultIsOkAndPrintsLocation) {
  ScopedFakeLog fake;
  {
    // The path mixes both separators on purpose; only the part after the last of them may be
    // printed.
    ErrInfo err("Foo::Bar", "/a/b\\c/x.cpp", 12);
    EXPECT_TRUE(err.IsOk());
    EXPECT_FALSE(err.IsChecked());
    EXPECT_EQ(err.ToString(), L"Ok: Method=Foo::Bar File=x.cpp:12 ");
    EXPECT_EQ(err.ToStringNoLocation(), L"Ok:");
  }
  // The object died unchecked, yet an Ok value writes no line.
  EXPECT_EQ(fake.log->Count(), 0u);
}

TEST(ErrInfoTest, PrintLayoutByKind) {
  // The lambdas below capture nothing, so they convert to the plain function pointer in fill. The
  // name is shown when a case fails.
  struct Case {
    const char* name;
    void (*fill)(ErrInfo&);
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"text error", [](ErrInfo& e) { e.SetErrorText(L"Open failed"); },
       L"Error: Open failed Method=Foo::Bar File=x.cpp:12 "},
      {"text beginning with Error", [](ErrInfo& e) { e.SetErrorText(L"Error here"); },
       L"Error here Method=Foo::Bar File=x.cpp:12 "},
      {"text Error alone", [](ErrInfo& e) { e.SetErrorText(L"Error"); },
       L"Error Method=Foo::Bar File=x.cpp:12 "},
      {"text Erro", [](ErrInfo& e) { e.SetErrorText(L"Erro"); },
       L"Error: Erro Method=Foo::Bar File=x.cpp:12 "},
      {"three letters", [](ErrInfo& e) { e.SetErrorText(L"Err"); },
       L"Error: Err Method=Foo::Bar File=x.cpp:12 "},
      {"info text", [](ErrInfo& e) { e.AppendText(L"note"); }, L"Ok: note Method=Foo::Bar File=x.cpp:12 "},
      {"info beginning with Ok", [](ErrInfo& e) { e.AppendText(L"Ok done"); },
       L"Ok done Method=Foo::Bar File=x.cpp:12 "},
      {"info O alone", [](ErrInfo& e) { e.AppendText(L"O"); }, L"Ok: O Method=Foo::Bar File=x.cpp:12 "},
      {"empty text error", [](ErrInfo& e) { e.SetErrorText(L""); }, L"Error: Method=Foo::Bar File=x.cpp:12 "},
  };
  for (const Case& c : cases) {
    ErrInfo err("Foo::Bar", "dir/x.cpp", 12);
    c.fill(err);
    EXPECT_EQ(err.ToString(), c.expected) << c.name;
    err.SetChecked();
  }
}

TEST(ErrInfoTest, OsErrorKeepsErrnoAndSystemText) {
  ErrInfo err("Foo::Open", "x.cpp", 3);
  // ENOENT is 2 on Linux, which gives the "2/2h" expected below, decimal first and then
  // hexadecimal.
  err.SetError(ENOENT, L"open");
  EXPECT_FALSE(err.IsOk());
  EXPECT_EQ(err.GetKind(), 1u);
  EXPECT_EQ(err.GetCode(), static_cast<uint32_t>(ENOENT));
  const std::wstring sys = cmn::Utf8ToWide(strerror(ENOENT));
  EXPECT_EQ(err.ToStringNoLocation(), L"ErrType: 1 ErrCode: 2/2h (" + sys + L") Error: open");
  EXPECT_EQ(err.ToUserText(), L"open (" + sys + L")");

  // The largest code: ten decimal digits, eight hexadecimal ones.
  err.SetError(0xFFFFFFFFu, L"x");
  EXPECT_NE(err.ToString().find(L"ErrCode: 4294967295/FFFFFFFFh ("), std::wstring::npos);

  // AddErrorText keeps the OS kind and adds a line.
  err.SetError(EACCES, L"first");
  err.AddErrorText(L"second");
  EXPECT_EQ(err.GetKind(), 1u);
  EXPECT_EQ(err.GetText(), L"first\r\nsecond");
  err.SetChecked();
}

TEST(ErrInfoTest, LocationWithoutFile) {
  // A null file leaves out the File part together with the line number and the closing blank.
  ErrInfo err("M", nullptr, 0);
  err.SetErrorText(L"t");
  EXPECT_EQ(err.ToString(), L"Error: t Method=M");
  err.SetChecked();
}

TEST(ErrInfoTest, OnlyNewestUncheckedCopyReports) {
  ScopedFakeLog fake;
  {
    ErrInfo caller = MakeError();  // the local in MakeError died without a line
    EXPECT_EQ(fake.log->Count(), 0u);
    {
      ErrInfo copy(caller);
      EXPECT_TRUE(caller.IsChecked());
      // The copy took over the unchecked state before the constructor marked caller.
      EXPECT_FALSE(copy.IsChecked());
      // Copies share one payload.
      copy.AddErrorText(L"more");
      EXPECT_EQ(caller.GetText(), copy.GetText());
    }
    // The copy died at the end of the inner block and wrote the line, including the text added
    // after copying.
    ASSERT_EQ(fake.log->Count(), 1u);
    EXPECT_EQ(fake.log->Entries()[0].level, -1);
    EXPECT_EQ(fake.log->Entries()[0].text,
              L"Error: made" + fake.log->separator + L"more Method=Foo::Make File=x.cpp:7 ");
  }
  EXPECT_EQ(fake.log->Count(), 1u);  // caller was checked by the copy
}

TEST(ErrInfoTest, UncheckedErrorReportsOnceAndCheckedStaysSilent) {
  ScopedFakeLog fake;
  { MakeError(); }
  // The returned temporary died unchecked at the end of its statement, which accounts for the one
  // line.
  EXPECT_EQ(fake.log->Count(), 1u);
  { MakeError().SetChecked(); }
  EXPECT_EQ(fake.log->Count(), 1u);
  {
    ErrInfo moved(MakeError());
    // The duty to report moves from the temporary to moved and on to target, so the count rises by
    // one and not by three.
    ErrInfo target = std::move(moved);
  }
  EXPECT_EQ(fake.log->Count(), 2u);
}

TEST(ErrInfoTest, AssignmentDropsOldErrorSilently) {
  ScopedFakeLog fake;
  {
    ErrInfo err = MakeError();
    ErrInfo ok("Foo::Ok", "x.cpp", 1);
    // The error from MakeError is overwritten while unchecked, and the log must stay empty.
    err = ok;
    EXPECT_TRUE(err.IsOk());
    EXPECT_TRUE(ok.IsChecked());
    ErrInfo other = MakeError();
    err = std::move(other);
    err.SetChecked();
  }
  EXPECT_EQ(fake.log->Count(), 0u);
}

TEST(ErrInfoTest, AppendTextKeepsOkAndJoinsWithSeparator) {
  ScopedFakeLog fake;
  {
    ErrInfo err("M", "f", 1);
    err.AppendText(L"one").AppendText(L"two");
    EXPECT_TRUE(err.IsOk());
    // 7 is the informational kind that AppendText gives to a fresh object.
    EXPECT_EQ(err.GetKind(), 7u);
    EXPECT_EQ(err.GetText(), L"one" + fake.log->separator + L"two");
  }
  EXPECT_EQ(fake.log->Count(), 0u);

  // AddErrorText turns an informational text into a text error.
  ErrInfo err("M", "f", 1);
  // The kind passes from information through "not set" to text error, which is 3.
  err.AppendText(L"info").AddErrorText(L"bad");
  EXPECT_FALSE(err.IsOk());
  EXPECT_EQ(err.GetKind(), 3u);
  err.SetChecked();
}

TEST(ErrInfoTest, WithoutLogIsSilentAndJoinsWithCrLf) {
  // Taking the log away exercises the null branch both in AppendText, which falls back to CR LF,
  // and in the destructor, which writes nothing.
  cmn::SetProcessLog(nullptr);
  ErrInfo err("M", "f", 1);
  err.AppendText(L"a").AppendText(L"b");
  EXPECT_EQ(err.GetText(), L"a\r\nb");
  { MakeError(); }  // nothing to write to; must not crash
}

TEST(ErrInfoTest, SetErrorTextOverloads) {
  ErrInfo err("M", "f", 1);
  err.SetError(5, L"os");
  // Five UTF-8 bytes must become three wide characters, which shows that this overload decodes its
  // input.
  err.SetErrorText(std::string("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(err.GetKind(), 3u);
  EXPECT_EQ(err.GetCode(), 5u);  // the code stays
  EXPECT_EQ(err.GetText(), L"\u00E9t\u00E9");
  err.SetErrorText(std::wstring_view(L"view"));
  EXPECT_EQ(err.GetText(), L"view");
  err.SetChecked();
}

TEST(ErrExceptionTest, KeepsMessage) {
  try {
    // Caught through std::exception, so the message has to come back from the virtual what().
    throw ErrException("bad datagram");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "bad datagram");
  }
}

}  // namespace
