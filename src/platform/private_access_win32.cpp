/*
 * Builds security attributes that grant the process's user alone full control, and checks a path's
 * owner against the process token. Both read SIDs from the token through one helper, which returns
 * an empty buffer on failure. The constructor sets ok_ last, so the attributes are handed out only
 * once its steps have succeeded.
 */
#include "platform/private_access_win32.h"

#include <aclapi.h>

namespace zt::platform {

namespace {

std::vector<unsigned char> TokenInformation(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This call only asks for the size and is expected to fail; the next one fills the buffer.
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetTokenInformation(token, kind, data.data(), size, &size)) data.clear();
  CloseHandle(token);
  return data;
}

}  // namespace

PrivateAccess::PrivateAccess() {
  std::vector<unsigned char> info = TokenInformation(TokenUser);
  if (info.empty()) return;
  PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  // Only the SID is kept, since info goes away on return.
  user_.resize(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(user_.size()), user_.data(), sid)) return;
  // ACCESS_ALLOWED_ACE already counts the SID's first four bytes as SidStart, so this leaves four
  // to spare.
  acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + user_.size());
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, User()) ||
      !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return;
  }
  attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
  ok_ = true;
}

bool OwnedByUs(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool ours = false;
  std::vector<unsigned char> user = TokenInformation(TokenUser);
  std::vector<unsigned char> defaultOwner = TokenInformation(TokenOwner);
  if (!user.empty() && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)) ours = true;
  if (!defaultOwner.empty() && EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(defaultOwner.data())->Owner)) {
    ours = true;
  }
  // owner points into descriptor, so the memory is freed only after both comparisons.
  LocalFree(descriptor);
  return ours;
}

}  // namespace zt::platform
