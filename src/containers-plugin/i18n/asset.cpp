#include "containers-plugin/i18n/asset.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include <fmt/format.h>

#include "containers-plugin/i18n/embedded_assets.h"

namespace zt {

namespace {

// gzip ends with the length of the original modulo 2^32: a good guess of the size to reserve,
// so the text is inflated in place instead of through a buffer into a string that keeps growing
// (every new page is a page fault, and start-up pays for each). Only a guess: the trailer is not
// checked until the stream has been read, so the string still grows if it has to.
std::size_t ExpectedSize(std::string_view compressed) {
  constexpr std::size_t kMostToReserve = std::size_t{16} << 20;
  if (compressed.size() < 18) return 0;
  const auto* tail = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size() - 4);
  const std::size_t size = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::size_t{tail[3]} << 24);
  return std::min(size, kMostToReserve);
}

}  // namespace

Result<std::string> Gunzip(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Fail("cannot start decompression");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  out.resize(std::max<std::size_t>(ExpectedSize(compressed), 4096));
  std::size_t written = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (written == out.size()) out.resize(out.size() * 2);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - written, UINT32_MAX));
    const uInt offered = stream.avail_out;
    rc = inflate(&stream, Z_NO_FLUSH);
    written += offered - stream.avail_out;
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ended before the stream did
  }
  std::string reason = rc == Z_STREAM_END ? "" : (stream.msg != nullptr ? stream.msg : "unexpected EOF");
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) return Fail(std::move(reason));
  out.resize(written);
  return out;
}

Result<std::string> Asset(std::string_view name) {
  std::string canonical(name);
  std::replace(canonical.begin(), canonical.end(), '\\', '/');
  for (const EmbeddedAsset& asset : EmbeddedAssets()) {
    if (asset.name != canonical) continue;
    auto bytes = Gunzip({reinterpret_cast<const char*>(asset.data), asset.size});
    if (!bytes) {
      return Fail(fmt::format("Asset {} can't read by error: Read \"{}\": {}", name, canonical,
                              bytes.error().message));
    }
    return bytes;
  }
  return Fail(fmt::format("Asset {} not found", name), "not_found");
}

}  // namespace zt
