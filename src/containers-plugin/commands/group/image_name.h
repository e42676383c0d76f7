// The image name a group is created from, as the service must be given it.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// Whether the image is one of the service's public images, which live in the registry although
// their names hold no namespace.
bool IsPublicImage(std::string_view image);

// The image as the service must be given it: a name with a namespace, or a public image, is
// prefixed with the registry host unless it already names that host somewhere.
std::string CompleteImageName(const std::string& image, const std::string& registryHost);

}  // namespace zt
