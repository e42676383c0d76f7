// The narrow view of the core configuration that the endpoint and login guards need.
#pragma once

namespace zt {

class ConfigChecker {
 public:
  virtual ~ConfigChecker() = default;
  virtual bool HasAPIEndpoint() const = 0;
  virtual bool HasOrganization() const = 0;
  virtual bool HasSpace() const = 0;
  virtual bool IsLoggedIn() const = 0;
};

}  // namespace zt
