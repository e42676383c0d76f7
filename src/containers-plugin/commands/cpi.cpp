// cpi: copies an image into the service's registry under a new name, without pulling it to this
// machine, by having the service build a one-line Dockerfile that starts from the source image.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "base/error.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/run_context.h"
#include "containers-plugin/util.h"

namespace zt {

namespace {

// A new folder below the system's temporary folder whose name starts with "docker", readable by
// its owner only. Empty when none could be made; writing the Dockerfile then reports the failure.
std::string MakeBuildFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = base / ("docker" + std::to_string(random() % 10'000'000'000ULL));
    if (std::filesystem::create_directory(folder, error)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
      return folder.string();
    }
    if (error && error != std::errc::file_exists) return {};
  }
  return {};
}

Result<void> WriteDockerfile(const std::string& path, const std::string& sourceImage) {
  auto failure = [&](const char* action) {
    return Fail(std::string(action) + " " + path + ": " + std::generic_category().message(errno != 0 ? errno : EIO));
  };
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return failure("open");
  const std::string line = "FROM " + sourceImage + "\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return failure("write");
  return {};
}

}  // namespace

void CopyImage(RunContext& run, const Args& all) {
  if (all.size() != 3) CommandFail(run.ui);  // dispatch passes exactly: cpi SOURCE TARGET
  const std::string folder = MakeBuildFolder();
  Check(WriteDockerfile(folder + "/Dockerfile", all[1]), run.ui);
  // The folder stays: docker may still be sending it when a failed build ends the command.
  ZtDocker(run, {"build", "--tag", all[2], folder});
}

}  // namespace zt
