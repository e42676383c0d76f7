#include "containers-plugin/commands/group/binding_headers.h"

namespace zt {

// Binding an application lets the service act for the user, so it gets the user's token and the
// application key, but only when both an application and a key are there.
HeaderMap BindingHeaders(const RunContext& run, const std::string& bind) {
  if (bind.empty() || run.apiKey.empty()) return {};
  return {{"X-API-Key", run.apiKey}, {"X-CF-Token", run.tok}};
}

}  // namespace zt
