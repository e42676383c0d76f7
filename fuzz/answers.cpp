// The single answers the service gives (a new group, a container's status, the registry
// namespace, a certificate set): any body decodes without a crash; an unusable certificate set
// ends the command through the UI rather than yielding empty certificates.
#include <memory>
#include <sstream>
#include <string>

#include "containers-plugin/commands/group/group_create_options.h"
#include "containers-plugin/commands/init/init_steps.h"
#include "containers-plugin/commands/wait_status.h"
#include "containers-plugin/commands/registry/registry_namespace.h"
#include "fuzz_input.h"
#include "silent_ui.h"
#include "sdk/common/ending.h"

using zt::fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(zt::fuzz::AsText(data, size));
  zt::fuzz::UseSilentUI();

  const zt::CreateInfo created = zt::DecodeCreateInfo(body);
  Expect(created.warnings.is_array(), "the warnings are not a list");
  try {
    (void)zt::IsTransient(body, zt::StdUI());
  } catch (const zt::QuietEnd&) {
    // A status answer that is not JSON ends the command as unreadable.
  }
  (void)zt::NamespaceOf(body);

  try {
    const zt::CertificateSet set = zt::DecodeCertificateSet(body, zt::StdUI());
    Expect(!set.caCert.empty() && !set.serverCert.empty() && !set.userCert.empty() && !set.userKey.empty(),
           "an empty certificate or key was accepted");
  } catch (const zt::QuietEnd&) {
    // The unusable answer ended the command, as it must.
  }
  return 0;
}
