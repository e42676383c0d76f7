#include "containers-plugin/i18n/asset.h"

#include <zlib.h>

#include <algorithm>

#include <fmt/format.h>

#include "containers-plugin/i18n/embedded_assets.h"

namespace zt {

Result<std::string> Gunzip(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Fail("cannot start decompression");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ended before the stream did
  }
  std::string reason = rc == Z_STREAM_END ? "" : (stream.msg != nullptr ? stream.msg : "unexpected EOF");
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) return Fail(std::move(reason));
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
