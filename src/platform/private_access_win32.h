// Access rules for what only the user running the program may read: a protected access-control
// list with one entry, full control for that user, inherited by everything made inside. Nothing
// comes from the parent folder, so neither administrators' nor other users' entries apply.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace zt::platform {

class PrivateAccess {
 public:
  PrivateAccess();
  // Null when the user's identity could not be read: the caller then fails rather than make an
  // object open to others.
  SECURITY_ATTRIBUTES* Attributes() { return ok_ ? &attributes_ : nullptr; }
  // The user running the process.
  PSID User() { return user_.empty() ? nullptr : reinterpret_cast<PSID>(user_.data()); }

 private:
  std::vector<unsigned char> user_;  // the TOKEN_USER structure, its SID inside
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

// Whether the object at the path belongs to the user running the process (or to the group the
// system makes the owner of what that user creates, for an administrator). False when it cannot
// be told.
bool OwnedByUs(const std::wstring& path);

}  // namespace zt::platform
