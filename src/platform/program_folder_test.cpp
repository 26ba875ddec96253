/*
 * Expects the test binary to be named platform_tests, and checks that folder and file name join
 * back into the full path.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>

TEST(ProgramFolder, NamesTheRunningTestProgram) {
  EXPECT_EQ(platform::ProgramFileName(), "platform_tests");
  std::string folder = platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(platform::ExecutablePath(), folder + "/platform_tests");
}
