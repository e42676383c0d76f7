// Process entry: start-up in one explicit order, then the host protocol. This is the one place that
// turns the ways a command ends (sdk/common/abort.h) into the process's exit status.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "containers-plugin/catalogue.h"
#include "containers-plugin/i18n/startup.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "sdk/common/abort.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/plugin/start.h"
#include "sdk/terminal/startup.h"
#include "sdk/trace/logger.h"

namespace {

// Every process runs this, the metadata request included. The order matters: the terminal writes
// through the trace logger, the locale is read from the host configuration in the scratch folder's
// home, and the help overview needs both the locale and the colour decision.
void StartUp() {
  zt::InitTrace();
  zt::InitTerminal();
  zt::InitSkyloftTmpDir();
  zt::InitTranslation();
  zt::InitModuleState();
  zt::InitHelpContent();
}

int Main(int argc, char** argv) {
  try {
    StartUp();
    zt::MultiCmd plugin;
    zt::Start(plugin, std::vector<std::string>(argv, argv + argc));
    return 0;
  } catch (const zt::ExitRequest& request) {
    return request.status();
  } catch (const zt::ConfigurationAbort& abort) {
    std::cout.flush();
    std::cerr << abort.text() << '\n';
    return 2;
  } catch (const zt::Abort& abort) {
    // Only reachable outside a command run, where standard output belongs to the host protocol.
    std::cout.flush();
    if (!abort.quiet()) std::cerr << abort.text() << '\n';
    return 1;
  } catch (const std::exception& fault) {
    std::cout.flush();
    std::cerr << fault.what() << '\n';
    return 1;
  } catch (...) {
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int status = Main(argc, argv);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
