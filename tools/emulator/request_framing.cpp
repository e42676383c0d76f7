// Every request's declared body is read, whatever its method, as any HTTP/1.1 server must: the
// length of a message comes from its framing headers, never from its method. The plug-in sends a
// body ("null") with every request, GET and HEAD included, and keeps its connection for the next
// request; the service's front reads such a body, so the emulator must too.
//
// The server library (cpp-httplib 0.11, as Debian ships it) reads a body only for POST, PUT,
// PATCH, PRI and DELETE, and leaves a GET's body in the stream, where it is taken for the start of
// the next request on the connection. The library decides through this one exported function,
// which it calls through its procedure linkage table; the emulator defines it (and exports it:
// see CMakeLists.txt), so the library's own calls land here. If a library update stops calling
// it, wait-status's second poll on its kept connection is refused, which the kept-connections
// check (tests/scripts/kept_connections.sh) reports.
#include <httplib.h>

namespace httplib::detail {

bool expect_content(const Request& req) {  // NOLINT(readability-identifier-naming): the library's name
  if (req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "PRI" ||
      req.method == "DELETE") {
    return true;
  }
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string length = req.get_header_value("Content-Length");
  return !length.empty() && length != "0";
}

}  // namespace httplib::detail
