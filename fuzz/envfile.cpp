// Environment files of group creation, which the user may hand over from anywhere: any content
// is read without a crash into NAME=VALUE entries whose names hold no blank or tab.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "containers-plugin/commands/group/envfile.h"
#include "fuzz_input.h"

using zt::fuzz::Expect;

namespace {

// The file the parser reads: in memory, rewritten for every input.
int fileFd = -1;
std::string filePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fileFd = memfd_create("envfile", 0);
  if (fileFd < 0) zt::fuzz::Finding("cannot create the in-memory file");
  filePath = "/proc/self/fd/" + std::to_string(fileFd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Expect(ftruncate(fileFd, 0) == 0 && pwrite(fileFd, data, size, 0) == static_cast<ssize_t>(size),
         "cannot write the in-memory file");
  const zt::Result<std::vector<std::string>> entries = zt::ParseEnvFile(filePath);
  if (!entries) {
    Expect(!entries.error().Text().empty(), "a failure carries no error text");
    return 0;
  }
  std::size_t lines = 1;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  Expect(entries->size() <= lines, "more entries than lines");
  for (const std::string& entry : *entries) {
    const std::size_t equals = entry.find('=');
    Expect(equals != std::string::npos, "an entry without '='");
    Expect(entry.substr(0, equals).find_first_of(zt::kWhiteSpaces) == std::string::npos, "a name with white space");
  }
  return 0;
}
