// cpi: copies an image into the service's registry under a new name, without pulling it to this
// machine, by having the service build a one-line Dockerfile that starts from the source image.
#include <string>
#include <string_view>

#include "base/error.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/state/run_context.h"
#include "platform/filesystem.h"
#include "platform/temp_folder.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

namespace {

// A line end in the source image would add steps of the user's choosing to the Dockerfile; no
// image reference holds a control character, so none is let through.
bool HoldsControlCharacter(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void RequireImageName(const std::string& name, UI& ui) {
  if (!HoldsControlCharacter(name)) return;
  ui.Failed(T("The image name \"{{.Name}}\" holds a control character.", {{"Name", PrintableText(name)}}));
}

// The folder is fresh and private, so nothing stands at the name: the file is written whole
// through the platform's file layer, which takes any path (wide paths on Windows).
Result<void> WriteDockerfile(const std::string& path, const std::string& sourceImage) {
  return platform::WriteFileAtomically(path, "FROM " + sourceImage + "\n", 0600);
}

}  // namespace

void CopyImage(RunContext& run, const Args& all) {
  if (all.size() != 3) CommandFail(run.ui);  // dispatch passes exactly: cpi SOURCE TARGET
  RequireImageName(all[1], run.ui);
  RequireImageName(all[2], run.ui);
  // The build context is a private folder of its own, removed however the command ends: docker
  // has ended by then, since the pass-through always waits for it.
  const platform::PrivateTempFolder folder = Check(platform::PrivateTempFolder::Make("docker"), run.ui);
  Check(WriteDockerfile(folder.Path() + "/Dockerfile", all[1]), run.ui);
  ZtDocker(run, {"build", "--tag", all[2], folder.Path()});
}

}  // namespace zt
