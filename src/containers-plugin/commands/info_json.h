// `info --format json`: the summary as one JSON document with named keys, for scripts.
#pragma once

#include "containers-plugin/state/run_context.h"

namespace zt {

// Queries the service as the summary does and prints one line of JSON:
//   {"dateTime": "2026-12-15T20:38:26Z", "debugMode": "false", "ccsHost": ..., "registryHost": ...,
//    "apiEndpoint": ..., "org": {"name": ..., "guid": ...} or null, "space": {...} or null,
//    "cliVersion": "1.0.0", "apiVersion": {"Version", "BuildId", "BuildTime"},
//    "namespace": ..., "environment": ..., "limits": {"containers", "vcpu", "memory_MB",
//    "floating_ips"}, "usage": {"containers", "running", "vcpu", "memory_MB", "floating_ips"},
//    "publicIPsBound": 1, "messages": [{"message": ..., "created_date": ...}]}
// Numbers are numbers as the service gave them (a negative limit: no limit); what the service
// did not send, or sent as another kind, is null. A failed query ends the command with FAILED on
// standard error and nothing on standard output.
void PrintInfoAsJson(RunContext& run);

}  // namespace zt
