/*
 * Completes image names with the registry host: one that already contains the host stays as given,
 * and one without a slash gains it only when listed as public.
 */
#include "containers-plugin/commands/group/image_name.h"

#include <algorithm>

#include "base/operator_settings.h"

namespace zt {

bool IsPublicImage(std::string_view image) {
  return std::find(settings::kPublicImages.begin(), settings::kPublicImages.end(), image) !=
         settings::kPublicImages.end();
}

std::string CompleteImageName(const std::string& image, const std::string& registryHost) {
  if (image.find(registryHost) != std::string::npos) return image;
  if (image.find('/') != std::string::npos || IsPublicImage(image)) return registryHost + "/" + image;
  return image;
}

}  // namespace zt
