// Values that name the operator's hosts and environments. They live here, in one place, so that
// pointing the plug-in at another installation is a change of this file only.
#pragma once

#include <array>
#include <string_view>

namespace zt::settings {

// Host tool information and download pages (defaults of the host configuration's getters).
inline constexpr std::string_view kCLIInfoEndpoint = "https://clis.skyloft.example/info";
inline constexpr std::string_view kCLIDownloadPage = "https://clis.skyloft.example/download";

// Plug-in repositories written into a new host configuration file and a new Cloud Foundry file.
inline constexpr std::string_view kSkyloftPluginRepoName = "Skyloft";
inline constexpr std::string_view kSkyloftPluginRepoURL = "https://plugins.skyloft.example";
inline constexpr std::string_view kCFCommunityPluginRepoName = "CF-Community";
inline constexpr std::string_view kCFCommunityPluginRepoURL = "https://plugins.cloudfoundry.org";

// The service's documentation page.
inline constexpr std::string_view kDocSite = "https://docs.skyloft.example/containers";

// Environment labels used by `init`.
inline constexpr std::string_view kStagingLabel = "stage1";
inline constexpr std::string_view kProductionLabel = "prod";
inline constexpr std::array<std::string_view, 3> kNonProductionMarkers = {"stage1", "staging", "dev"};

// Registry host of developer mode (`devinit`).
inline constexpr std::string_view kDevRegistryHost = "registry.dev.skyloft.example";

// Images that anyone may pull without a namespace of their own.
inline constexpr std::array<std::string_view, 4> kPublicImages = {"zanthe-java", "zanthe-node", "ubuntu",
                                                                  "hello-world"};

// OAuth client used to exchange a refresh token at the UAA.
inline constexpr std::string_view kOAuthClientID = "cf";
inline constexpr std::string_view kOAuthClientSecret = "";

}  // namespace zt::settings
