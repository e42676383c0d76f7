#include "sdk/plugin/metadata_json.h"

#include <array>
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

  // Objects and arrays: the writer puts the commas between their members and elements.
  void Begin(char open) {
    out_ += open;
    first_ = true;
  }
  void End(char close) {
    out_ += close;
    first_ = false;
  }
  void Item() {  // before each element of an array
    if (!first_) out_ += ',';
    first_ = false;
  }
  void Key(std::string_view name) {  // member names are plain ASCII
    Item();
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }

  void Member(std::string_view name, std::string_view text) {
    Key(name);
    out_ += '"';
    AppendEscaped(text);
    out_ += '"';
  }
  void Member(std::string_view name, int32_t value) {
    Key(name);
    out_ += std::to_string(value);
  }
  void Member(std::string_view name, bool value) {
    Key(name);
    out_ += value ? "true" : "false";
  }
  void Null(std::string_view name) {
    Key(name);
    out_ += "null";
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
      // Plain ASCII, nearly all of the document, goes in whole runs.
      std::size_t run = i;
      while (run < s.size() && IsPlainAscii(static_cast<unsigned char>(s[run]))) ++run;
      if (run > i) {
        out_.append(s, i, run - i);
        i = run;
        if (i == s.size()) break;
      }
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0x80) {
        i += AppendUtf8Sequence(s, i);
        continue;
      }
      switch (b) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '<':
          out_ += "\\u003c";
          break;
        case '>':
          out_ += "\\u003e";
          break;
        case '&':
          out_ += "\\u0026";
          break;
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

  // The bytes written as they stand: printable ASCII but the escaped five.
  static constexpr std::array<bool, 256> kPlainAscii = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x80; ++b) plain[b] = b != '"' && b != '\\' && b != '<' && b != '>' && b != '&';
    return plain;
  }();
  static bool IsPlainAscii(unsigned char b) { return kPlainAscii[b]; }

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
  bool first_ = true;
};

void WriteVersion(MetadataWriter& w, std::string_view name, const VersionType& v) {
  w.Key(name);
  w.Begin('{');
  w.Member("Major", v.major);
  w.Member("Minor", v.minor);
  w.Member("Build", v.build);
  w.End('}');
}

void WriteCommand(MetadataWriter& w, const Command& c) {
  w.Item();
  w.Begin('{');
  w.Member("Namespace", c.namespaceName);
  w.Member("Name", c.name);
  w.Member("Alias", c.alias);
  w.Member("Description", c.description);
  w.Member("Usage", c.usage);
  if (!c.flags) {
    w.Null("Flags");
  } else {
    w.Key("Flags");
    w.Begin('[');
    for (const Flag& f : *c.flags) {
      w.Item();
      w.Begin('{');
      w.Member("Name", f.name);
      w.Member("Description", f.description);
      w.Member("HasValue", f.hasValue);
      w.End('}');
    }
    w.End(']');
  }
  w.End('}');
}

}  // namespace

std::string EncodeMetadata(const PluginMetadata& metadata) {
  MetadataWriter w;
  w.Begin('{');
  w.Member("Name", metadata.name);
  WriteVersion(w, "Version", metadata.version);
  WriteVersion(w, "MinCliVersion", metadata.minCliVersion);
  w.Key("Namespaces");
  w.Begin('[');
  for (const Namespace& ns : metadata.namespaces) {
    w.Item();
    w.Begin('{');
    w.Member("Name", ns.name);
    w.Member("Description", ns.description);
    w.End('}');
  }
  w.End(']');
  w.Key("Commands");
  w.Begin('[');
  for (const Command& c : metadata.commands) WriteCommand(w, c);
  w.End(']');
  w.End('}');
  return w.Take();
}

}  // namespace zt
