/*
 * Checks the three names against texts assembled from the platform's own answers, so no machine's
 * name is hard-coded.
 */
#include "net/host_names.h"

#include <gtest/gtest.h>

#include "base/string_utils.h"
#include "platform/host_identity.h"

TEST(HostNames, DomainBackslashUserAtHost) {
  const std::wstring host = cmn::Utf8ToWide(platform::HostName());
  const std::wstring user = cmn::Utf8ToWide(platform::UserName());
  // With an empty name GetUserSamName returns nothing, so the comparisons below could not hold.
  ASSERT_FALSE(host.empty());
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(os::GetComputerDnsHostName(), host);
  EXPECT_EQ(os::GetUserSamName(), host + L"\\" + user);
  EXPECT_EQ(os::GetUserAtHost(), host + L"\\" + user + L"@" + host);
}
