// The access list credentials are created with: Wine accepts it but does not enforce or store it,
// so its content is checked here instead.
#include <gtest/gtest.h>

#include "platform/private_access_win32.h"

namespace zt::platform {
namespace {

TEST(PrivateAccessTest, GrantsTheUserAloneAndNothingFromTheParent) {
  PrivateAccess access;
  ASSERT_NE(access.Attributes(), nullptr);
  auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(access.Attributes()->lpSecurityDescriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "entries of the parent folder would apply";
  BOOL present = FALSE, defaulted = FALSE;
  ACL* acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(acl, nullptr) << "a null list would grant everybody everything";
  ASSERT_EQ(acl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &entry));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
            OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), access.User()));
  EXPECT_FALSE(access.Attributes()->bInheritHandle);
}

}  // namespace
}  // namespace zt::platform
