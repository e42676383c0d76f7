#include "sdk/plugin/metadata_json.h"

#include <string_view>

#include "sdk/terminal/utf8.h"

namespace zt {

namespace {

// Writes the document straight into one string: every process that answers the metadata request
// pays for this, and building a general JSON tree first cost more than all the rest of it.
class MetadataWriter {
 public:
  // Room for this plug-in's whole document (11 to 13 KB in its languages) without growing.
  MetadataWriter() { out_.reserve(std::size_t{16} << 10); }

  std::string Take() { return std::move(out_); }

  void Raw(std::string_view text) { out_ += text; }

  // A JSON string; the caller writes the punctuation around it.
  void Text(std::string_view text) {
    out_ += '"';
    AppendEscaped(text);
    out_ += '"';
  }

  void Number(int32_t value) { out_ += std::to_string(value); }

  void Version(const VersionType& v) {
    Raw("{\"Major\":");
    Number(v.Major);
    Raw(",\"Minor\":");
    Number(v.Minor);
    Raw(",\"Build\":");
    Number(v.Build);
    Raw("}");
  }

 private:
  // JSON escaping as the JSON library writes it (quote, back-slash, \b \f \n \r \t, other control
  // characters as \u00xx, everything else as it stands), plus "<", ">", "&", U+2028 and U+2029 as
  // \u escapes so the document can sit inside HTML and JavaScript. Invalid UTF-8 (from a broken
  // translation) becomes U+FFFD instead of failing the request: each maximal invalid subsequence
  // gives one replacement character.
  void AppendEscaped(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0x80) {
        i += AppendUtf8Sequence(s, i);
        continue;
      }
      switch (b) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '<': out_ += "\\u003c"; break;
        case '>': out_ += "\\u003e"; break;
        case '&': out_ += "\\u0026"; break;
        default:
          if (b < 0x20) {
            out_ += "\\u00";
            out_ += kHex[b >> 4];
            out_ += kHex[b & 0xF];
          } else {
            out_ += static_cast<char>(b);
          }
      }
      ++i;
    }
  }

  // Appends the UTF-8 sequence that starts at s[i] (a byte of 0x80 or more) and returns how many
  // bytes it took: a whole valid sequence as it stands, else U+FFFD for the bytes up to the first
  // one that cannot continue it (that byte is read again as the start of what follows).
  std::size_t AppendUtf8Sequence(std::string_view s, std::size_t i) {
    const Utf8Sequence sequence = ReadUtf8Sequence(s, i);
    const std::string_view bytes = s.substr(i, sequence.size);
    if (!sequence.valid) {
      out_ += "\xEF\xBF\xBD";
    } else if (bytes == "\xE2\x80\xA8") {
      out_ += "\\u2028";
    } else if (bytes == "\xE2\x80\xA9") {
      out_ += "\\u2029";
    } else {
      out_.append(bytes);
    }
    return sequence.size;
  }

  std::string out_;
};

void WriteCommand(MetadataWriter& w, const Command& c) {
  w.Raw("{\"Namespace\":");
  w.Text(c.Namespace);
  w.Raw(",\"Name\":");
  w.Text(c.Name);
  w.Raw(",\"Alias\":");
  w.Text(c.Alias);
  w.Raw(",\"Description\":");
  w.Text(c.Description);
  w.Raw(",\"Usage\":");
  w.Text(c.Usage);
  w.Raw(",\"Flags\":");
  if (!c.Flags) {
    w.Raw("null");
  } else {
    w.Raw("[");
    for (std::size_t i = 0; i < c.Flags->size(); ++i) {
      const Flag& f = (*c.Flags)[i];
      w.Raw(i == 0 ? "{\"Name\":" : ",{\"Name\":");
      w.Text(f.Name);
      w.Raw(",\"Description\":");
      w.Text(f.Description);
      w.Raw(f.HasValue ? ",\"HasValue\":true}" : ",\"HasValue\":false}");
    }
    w.Raw("]");
  }
  w.Raw("}");
}

}  // namespace

std::string EncodeMetadata(const PluginMetadata& metadata) {
  MetadataWriter w;
  w.Raw("{\"Name\":");
  w.Text(metadata.Name);
  w.Raw(",\"Version\":");
  w.Version(metadata.Version);
  w.Raw(",\"MinCliVersion\":");
  w.Version(metadata.MinCliVersion);
  w.Raw(",\"Namespaces\":[");
  for (std::size_t i = 0; i < metadata.Namespaces.size(); ++i) {
    w.Raw(i == 0 ? "{\"Name\":" : ",{\"Name\":");
    w.Text(metadata.Namespaces[i].Name);
    w.Raw(",\"Description\":");
    w.Text(metadata.Namespaces[i].Description);
    w.Raw("}");
  }
  w.Raw("],\"Commands\":[");
  for (std::size_t i = 0; i < metadata.Commands.size(); ++i) {
    if (i != 0) w.Raw(",");
    WriteCommand(w, metadata.Commands[i]);
  }
  w.Raw("]}");
  return w.Take();
}

}  // namespace zt
