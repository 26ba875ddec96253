/*
 * Checks both names against a second system source: uname for the host, the password database for
 * the user.
 */
#include "platform/host_identity.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(HostIdentity, HostNameIsTheKernelNodeName) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(platform::HostName(), u.nodename);
}

TEST(HostIdentity, UserNameBelongsToTheEffectiveUser) {
  std::string name = platform::UserName();
  ASSERT_FALSE(name.empty());
  // Looks the name up in the other direction.
  passwd* pw = getpwnam(name.c_str());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(pw->pw_uid, geteuid());
}
