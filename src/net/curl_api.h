// The functions of the system's libcurl that the transport calls, resolved once from the library
// opened at run time. Only src/net uses it; the curl header supplies constants and types only.
#pragma once

#include <curl/curl.h>

#include <string>

#include "base/error.h"

namespace zt::net {

#ifdef _WIN32
inline constexpr const char* kCurlLibraryName = "libcurl-4.dll";
#else
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";
#endif

struct CurlApi {
  CURLcode (*globalInit)(long flags);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easyPerform)(CURL* handle);
  CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
  void (*easyCleanup)(CURL* handle);
  void (*easyReset)(CURL* handle);
  const char* (*easyStrerror)(CURLcode code);
  curl_slist* (*slistAppend)(curl_slist* list, const char* text);
  void (*slistFreeAll)(curl_slist* list);
  curl_version_info_data* (*versionInfo)(CURLversion age);
  // URL parsing, to compare the origin of a redirect with the request's.
  CURLU* (*url)();
  void (*urlCleanup)(CURLU* handle);
  CURLUcode (*urlSet)(CURLU* handle, CURLUPart part, const char* content, unsigned int flags);
  CURLUcode (*urlGet)(const CURLU* handle, CURLUPart part, char** content, unsigned int flags);
  void (*free)(void* pointer);
};

// Loads libcurl and initialises it on first call; later calls return the same table. The error
// names the library, so a user can tell what is missing. The library must run its TLS over the
// OpenSSL 3 that src/net/openssl_api.h opens, since connections are handed objects made there.
Result<const CurlApi*> LoadCurl();

// Tests point the loader at another file name to see how a missing library is reported.
// An empty name restores the default.
void SetCurlLibraryNameForTesting(std::string name);

}  // namespace zt::net
