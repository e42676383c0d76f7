// The host's own commands that the plug-in's messages point to, as far as a login to the bundled
// emulator needs them:
//
//   skyloft api [URL]                           sets (or shows) the API endpoint
//   skyloft login [-u USER] [-o ORG] [-s SPACE]  logs in to it
//
// Both write the login state the plug-in reads: .cf/config.json below $CF_HOME, or below $HOME
// when CF_HOME is unset. The stand-in knows no login service: login writes a demo login (a
// JWT-shaped token naming the user, an organisation and a space), which the emulator accepts, the
// same login scripts/demo uses. Every other member of the file is kept; a file that is not a JSON
// object is left as it is and named.
#pragma once

#include <span>

namespace zt::host {

// The arguments after the command word; the result is the exit status.
int Api(std::span<char* const> args);
int Login(std::span<char* const> args);

}  // namespace zt::host
