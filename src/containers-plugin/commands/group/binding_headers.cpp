#include "containers-plugin/commands/group/binding_headers.h"

#include "platform/environment.h"

namespace zt {

// Binding an application lets the service act for the user, so it gets the user's token and the
// application key, but only when both an application and a key are there.
HeaderMap BindingHeaders(const std::string& bind, const std::string& tok) {
  const std::string apiKey = platform::GetEnv("API_KEY").value_or("");
  if (bind.empty() || apiKey.empty()) return {};
  return {{"X-API-Key", apiKey}, {"X-CF-Token", tok}};
}

}  // namespace zt
