// Start-up of the translation module.
#pragma once

namespace zt {

// Reads the configured locale through a core configuration repository (which also creates a
// missing host configuration file; its errors are ignored here), chooses the locale from it or from
// the operating system, and installs the translator T uses. Runs once, before any other thread.
void InitTranslation();

}  // namespace zt
