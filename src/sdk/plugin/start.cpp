#include "sdk/plugin/start.h"

#include <iostream>
#include <memory>

#include "sdk/configuration/core_config/repository.h"
#include "sdk/plugin/metadata_json.h"
#include "sdk/plugin/plugin_context.h"

namespace zt {

namespace {

void SendMetadata(Plugin& plugin) {
  std::cout << EncodeMetadata(plugin.GetMetadata());
  std::cout.flush();
}

void RunCommand(Plugin& plugin, const std::vector<std::string>& args) {
  std::shared_ptr<PluginContext> context;
  try {
    // The same callback serves the whole run: once the command's recovery is in place, the abort
    // it throws ends the command there (printed, status 1).
    auto coreConfig = NewCoreConfig([](const Error& error) { throw Abort("Configuration error: " + error.message); });
    context = NewPluginContext(plugin.GetMetadata().Name, coreConfig);
  } catch (const Abort& abort) {
    throw ConfigurationAbort(abort.text());
  }
  plugin.Run(std::move(context), args);
}

}  // namespace

void Start(Plugin& plugin, const std::vector<std::string>& args) {
  if (args.size() == 2 && args[1] == "SendMetadata") {
    SendMetadata(plugin);
    return;
  }
  RunCommand(plugin, std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
}

}  // namespace zt
