// The parts of `info` that other commands share (reprovision validates the service location
// with the usage query) and that are checked on their own: the decoding of the service's
// answers and the texts the summary shows.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "containers-plugin/state/run_context.h"
#include "sdk/terminal/ui.h"

namespace zt {

// Positions in the usage list.
enum UsageEntry : std::size_t {
  kContainersLimit,
  kContainersUsage,
  kContainersRunning,
  kCpuLimit,
  kCpuUsage,
  kMemoryLimit,
  kMemoryUsage,
  kFloatingIpsLimit,
  kFloatingIpsUsage,
  kEnvironment,
  kUsageEntries
};

// The ten texts of the usage list from the usage answer: limits and usage in decimal, a
// negative number (the service's "no limit") as the translated "Unlimited", the environment
// name unchanged. Whatever does not decode stays 0 or empty.
std::vector<std::string> UsageListOf(std::string_view body);

// The summary reads its answers leniently, one that is not JSON showing as empty; when not one of
// them can be read, though, there is nothing to show, and the command ends through ui with
// UnreadableAnswerMessage.
void EndUnlessAnyIsReadable(std::initializer_list<std::string_view> bodies, UI& ui);

// Runs the usage query of the space and returns its usage list; a failed request ends the
// command.
std::vector<std::string> GetRawUsage(const RunContext& run, UI& ui);

// "Version BuildId BuildTime" of the version answer; two blanks when nothing decodes.
std::string VersionTextOf(std::string_view body);

// How many address records of the IP list answer are bound to a container, in decimal.
std::string BoundIpCountOf(std::string_view body);

// The point in the machine's local zone with up to nine fraction digits (trailing zeros
// dropped), numeric offset and zone abbreviation, e.g. "2026-12-15 04:01:19.25 +0000 UTC";
// where the zone has no abbreviation, its numeric offset stands in its place. Uses the C
// library's shared local-time state: call it from one thread only.
std::string InfoDateTime(std::chrono::system_clock::time_point point);

// The framed block of system messages of the messages answer; nothing when it holds none.
void SayMessages(std::string_view body, UI& ui);

}  // namespace zt
