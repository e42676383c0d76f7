#include "containers-plugin/i18n/catalogue_reader.h"

#include <array>
#include <cstring>
#include <optional>

namespace zt {

namespace {

// The bytes that end a run of plain characters inside a string: the closing quote, an escape, and
// the control characters JSON does not allow there.
constexpr auto kEndsARun = [] {
  std::array<bool, 256> ends{};
  for (int c = 0; c < 0x20; ++c) ends[c] = true;
  ends['"'] = ends['\\'] = true;
  return ends;
}();

class Scanner {
 public:
  explicit Scanner(std::span<char> text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Consumes c after optional white space.
  bool Take(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }

  // Decodes the string at the reading position into the text itself: the decoded bytes are written
  // from the string's first character on, never past the reading position.
  std::optional<std::string_view> String() {
    if (!Take('"')) return std::nullopt;
    char* const begin = text_.data() + pos_;
    char* out = begin;
    while (pos_ < text_.size()) {
      // Plain characters are moved a run at a time (not at all until an escape has been decoded).
      std::size_t runEnd = pos_;
      while (runEnd < text_.size() && !kEndsARun[static_cast<unsigned char>(text_[runEnd])]) ++runEnd;
      const std::size_t run = runEnd - pos_;
      if (out != text_.data() + pos_) std::memmove(out, text_.data() + pos_, run);
      out += run;
      pos_ = runEnd;
      if (pos_ >= text_.size()) break;
      char c = text_[pos_++];
      if (c == '"') return std::string_view(begin, static_cast<std::size_t>(out - begin));
      if (c != '\\') return std::nullopt;  // a control character
      if (pos_ >= text_.size()) return std::nullopt;
      switch (char e = text_[pos_++]) {
        case '"':
        case '\\':
        case '/':
          *out++ = e;
          break;
        case 'b':
          *out++ = '\b';
          break;
        case 'f':
          *out++ = '\f';
          break;
        case 'n':
          *out++ = '\n';
          break;
        case 'r':
          *out++ = '\r';
          break;
        case 't':
          *out++ = '\t';
          break;
        case 'u': {
          auto unit = Hex4();
          if (!unit) return std::nullopt;
          char32_t cp = *unit;
          if (cp >= 0xD800 && cp <= 0xDBFF) {  // a surrogate pair: the low half must follow
            if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return std::nullopt;
            pos_ += 2;
            auto low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
          }
          out = AppendUtf8(out, cp);  // at most 4 bytes for the 6 or 12 just read
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<char32_t> Hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= c - '0';
      else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
      else return std::nullopt;
    }
    return value;
  }

  static char* AppendUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
      *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (cp >> 18));
      *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  }

  std::span<char> text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<std::vector<CatalogueEntry>> ReadCatalogueInPlace(std::span<char> text) {
  const auto notACatalogue = [] { return Fail("the catalogue is not a JSON array of messages"); };
  Scanner in(text);
  std::vector<CatalogueEntry> entries;
  // An entry takes more than 64 bytes of JSON in any real catalogue: room enough to read it without
  // growing (and pages reserved but never written cost nothing).
  entries.reserve(text.size() / 64);
  if (!in.Take('[')) return notACatalogue();
  if (in.Take(']')) return in.AtEnd() ? Result<decltype(entries)>(entries) : notACatalogue();
  do {
    if (!in.Take('{')) return Fail("a catalogue entry is not an object");
    std::optional<std::string_view> id, translation;
    if (!in.Take('}')) {
      do {
        auto name = in.String();
        if (!name || !in.Take(':')) return notACatalogue();
        auto value = in.String();
        if (!value) return Fail("a catalogue entry lacks a text id or translation");
        if (*name == "id") id = value;
        else if (*name == "translation") translation = value;
      } while (in.Take(','));
      if (!in.Take('}')) return notACatalogue();
    }
    if (!id || !translation) return Fail("a catalogue entry lacks a text id or translation");
    entries.push_back({*id, *translation});
  } while (in.Take(','));
  if (!in.Take(']') || !in.AtEnd()) return notACatalogue();
  return entries;
}

}  // namespace zt
