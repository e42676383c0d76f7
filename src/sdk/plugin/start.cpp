#include "sdk/plugin/start.h"

#include <memory>

#include "platform/text_stream.h"
#include "sdk/configuration/core_config/repository.h"
#include "sdk/plugin/metadata_json.h"
#include "sdk/plugin/plugin_context.h"

namespace zt {

namespace {

void SendMetadata(Plugin& plugin) {
  platform::TextWriter& out = platform::StandardOutput();
  out << EncodeMetadata(plugin.GetMetadata());
  out.Flush();
}

void RunCommand(Plugin& plugin, const std::vector<std::string>& args, bool usesLoginState) {
  std::shared_ptr<PluginContext> context;
  try {
    // The same callback serves the whole run: once the command has started, the failure it throws
    // ends the command there (printed, status 1).
    // A run that starts from no login state (help above all) needs no configuration to start:
    // what cannot be found while the context is made leaves the defaults; later reads report.
    auto starting = std::make_shared<bool>(true);
    auto coreConfig = NewCoreConfig([starting, usesLoginState](const Error& error) {
      if (*starting && !usesLoginState) return;
      throw Failure("Configuration error: " + error.message);
    });
    // The name comes from the metadata, whose translated texts are built only if it is needed.
    context = NewPluginContext([&plugin] { return plugin.GetMetadata().name; }, coreConfig);
    *starting = false;
  } catch (const Failure& failure) {
    throw Failure(failure.Text(), kConfigurationErrorStatus);
  }
  plugin.Run(std::move(context), args);
}

}  // namespace

void Start(Plugin& plugin, const std::vector<std::string>& args, bool usesLoginState) {
  if (args.size() == 2 && args[1] == "SendMetadata") {
    SendMetadata(plugin);
    return;
  }
  const std::vector<std::string> commandArgs(args.begin() + (args.empty() ? 0 : 1), args.end());
  RunCommand(plugin, commandArgs, usesLoginState);
}

}  // namespace zt
