// The commands a plug-in offers, kept between runs. A real host reads a plug-in's metadata once,
// when it installs the plug-in; the stand-in instead keeps what it read for as long as the
// plug-in's file stays the same, so that a rebuilt plug-in is read again without an install step.
//
// One cache file per plug-in path, in $XDG_CACHE_HOME/skyloft-standin (or ~/.cache/...): a record
// of the plug-in's resolved path, device, inode, size, modification and change times (the change
// time moves even when a copy keeps the old modification time), and its zt command names. Any
// difference, or a record that cannot be read, means reading the metadata again. Written
// atomically (a temporary file renamed over the old one); a cache that cannot be written only
// costs the next run the metadata request.
#pragma once

#include <optional>
#include <string>

#include "zt_commands.h"

namespace zt::host {

// The plug-in file as it is now: what a cached record must match.
struct PluginFile {
  std::string path;  // resolved: symbolic links followed, absolute
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedNs = 0;
  long long changedNs = 0;
};

class MetadataCache {
 public:
  // The cache of this plug-in, or nothing when its file cannot be examined or there is no cache
  // folder (no XDG_CACHE_HOME and no HOME).
  static std::optional<MetadataCache> For(const std::string& plugin);

  // The command names recorded for the plug-in file as it is now, if any.
  std::optional<CommandNames> Read() const;
  // Records the command names for the plug-in file as it was examined in For().
  void Write(const CommandNames& names) const;

 private:
  MetadataCache(PluginFile plugin, std::string file) : plugin_(std::move(plugin)), file_(std::move(file)) {}

  PluginFile plugin_;
  std::string file_;
};

}  // namespace zt::host
