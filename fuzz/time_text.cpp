// Times as the service writes them: any text is read or refused without a crash, and a time that
// is read agrees with the C library's calendar: shown in UTC and read again, it is the same point.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "containers-plugin/commands/group/time_text.h"
#include "fuzz_input.h"

using zt::fuzz::Expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zt::fuzz::AsText(data, size);
  const std::string cell = zt::ServiceTimeCell(text);
  const auto point = zt::TranslateTime(text);
  if (!point) {
    Expect(cell == text, "a text that is no time is not shown as it is");
  } else if (const std::optional<std::string> shown = zt::LocalTimeText(*point)) {
    Expect(cell == *shown, "the cell is not the local time");
    // "YYYY-MM-DD hh:mm:ss +0000 UTC" back to "YYYY-MM-DDThh:mm:ssZ" (years 0 to 9999 only: a
    // sign or a fifth digit changes the layout).
    if (shown->size() == 29 && shown->ends_with(" +0000 UTC") && shown->front() != '-') {
      std::string again = shown->substr(0, 19) + "Z";
      again[10] = 'T';
      const auto reread = zt::TranslateTime(again);
      Expect(reread && *reread == *point, "a time shown in UTC does not read back as the same point");
    }
  }

  if (size >= sizeof(std::int64_t)) {
    std::int64_t seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    Expect(!zt::EpochSecondsCell(seconds).empty(), "an epoch cell is empty");
  }
  return 0;
}
