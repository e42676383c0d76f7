/*
 * Parses command-line options into variables the caller has bound by reference. Each Binding wraps
 * its target in a setter closure, which Register files under the option's name. Parse then loops
 * over ParseOne, which looks up the name, hands the text to the closure and records it for WasSet,
 * TextOf and TextsGiven. A closure reports a bad text as a message, and Fail prints it with the
 * option list and throws UsageFailure. Options handled before the failure have already changed
 * their targets, and every target must outlive the parsing.
 */
#include "containers-plugin/args/flags.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/args/suggestion.h"
#include "sdk/common/ending.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

namespace {

constexpr int kParseErrorStatus = 2;
constexpr std::string_view kParseError = "parse error";
constexpr std::string_view kRangeError = "value out of range";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char l = Lower(c);
  if (l >= 'a' && l <= 'z') return l - 'a' + 10;
  // Larger than any base used here, so the caller's single test d >= base also rejects characters
  // that are neither digit nor letter.
  return 99;
}

// Underscores may only separate digits, or follow a base prefix ("1_000", "0x_ff").
bool UnderscoresWellPlaced(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  std::size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    // The prefix counts as a digit, so "0x_ff" passes, while in "_1" the underscore still finds
    // '^' and fails.
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  // An underscore still pending here was the last character, as in "1_".
  return saw != '_';
}

// Integer option values are read like integer literals: an optional sign, then decimal, or with a
// prefix 0x (hex), 0o or a leading 0 (octal), 0b (binary); underscores may separate digits. The
// error is the conversion's message.
std::optional<std::string_view> ParseIntegerLiteral(std::string_view text, std::int64_t min, std::int64_t max,
                                                    std::int64_t& out) {
  std::string_view s = text;
  if (s.empty()) return kParseError;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
    if (s.empty()) return kParseError;
  }
  unsigned base = 10;
  // A prefix counts only with something after it. "0x" alone falls to the octal branch, where 'x'
  // has the digit value 33 and is a parse error. A plain "0" also goes there: s becomes empty, the
  // loop does not run and the result is 0.
  if (s[0] == '0') {
    if (s.size() >= 3 && Lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
    }
  }
  // Accumulate the magnitude; stop at the first digit that overflows 64 bits, as the range is
  // reported before any later syntax fault.
  std::uint64_t magnitude = 0;
  bool underscores = false;
  for (char c : s) {
    if (c == '_') {
      underscores = true;
      continue;
    }
    int d = DigitValue(c);
    if (d >= static_cast<int>(base)) return kParseError;
    // The test is rearranged so that it cannot overflow itself. UINT64_MAX ends in ...1615, so in
    // base 10 a magnitude of 1844674407370955161 still takes the digit 5, but 6 is out of range.
    if (magnitude > (UINT64_MAX - static_cast<std::uint64_t>(d)) / base) return kRangeError;
    magnitude = magnitude * base + static_cast<std::uint64_t>(d);
  }
  // This checks the full text, not s, because the prefix that may stand before an underscore has
  // been cut from s.
  if (underscores && !UnderscoresWellPlaced(text)) return kParseError;
  if (negative) {
    // The magnitude of INT64_MIN is one more than INT64_MAX and cannot be negated as a signed
    // number, so that value is picked directly. Narrower targets are caught by min: "-129" for an
    // 8-bit target passes here and fails against -128.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return kRangeError;
    std::int64_t v =
        magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    if (v < min) return kRangeError;
    out = v;
  } else {
    if (magnitude > static_cast<std::uint64_t>(max)) return kRangeError;
    out = static_cast<std::int64_t>(magnitude);
  }
  return std::nullopt;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the byte starts no valid one.
std::size_t DecodeRune(std::string_view s, std::size_t i, char32_t& rune) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  std::size_t len;
  char32_t min;
  if (b0 < 0x80) {
    rune = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, rune = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, rune = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, rune = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    rune = (rune << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values beyond Unicode and the
  // surrogate range.
  if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return 0;
  return len;
}

// Characters that are not shown as themselves in a quoted text: controls, separators other than
// the ASCII blank, invisible format characters and private-use characters.
bool IsPrintable(char32_t r) {
  if (r < 0x20 || r == 0x7F || (r >= 0x80 && r <= 0xA0) || r == 0xAD) return false;
  if (r == 0x1680 || r == 0x180E || (r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F)) return false;
  if ((r >= 0x205F && r <= 0x206F) || r == 0x3000 || r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB)) return false;
  if ((r >= 0xE000 && r <= 0xF8FF) || r >= 0xF0000 || r == 0xFFFE || r == 0xFFFF) return false;
  return true;
}

// A text in double quotes with backslash escapes, as the option messages show values.
std::string Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    char32_t r = 0;
    std::size_t len = DecodeRune(s, i, r);
    // Only the one bad byte is escaped, and decoding resumes at the next, so valid characters
    // after it are still shown as themselves.
    if (len == 0) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      ++i;
      continue;
    }
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (IsPrintable(r)) {
      out.append(s.substr(i, len));
    } else {
      switch (r) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default: {
          int digits = r < 0x80 ? 2 : (r < 0x10000 ? 4 : 8);
          out += r < 0x80 ? "\\x" : (r < 0x10000 ? "\\u" : "\\U");
          for (int k = digits - 1; k >= 0; --k) out += kHex[(r >> (4 * k)) & 0xF];
        }
      }
    }
    i += len;
  }
  out += '"';
  return out;
}

// The search resumes behind each match and never looks at inserted text, so to may contain from.
// An empty from would match at the same place forever.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find(from, start)) != std::string_view::npos; start = pos + from.size()) {
    out.append(text.substr(start, pos - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::optional<bool> ParseTruthValue(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") return false;
  return std::nullopt;
}

// The writer is borrowed, not owned, so one given to SetOutput must outlive its use here.
FlagSet::FlagSet(std::string name) : name_(std::move(name)), output_(&platform::StandardError()) {}

// The default text is a snapshot taken at registration, so the variable must hold its default
// before Var is called. The closure keeps a reference and leaves the target unchanged when the
// text is no truth value.
FlagSet::Bound FlagSet::Binding(bool& target) {
  return {Kind::kBool, target ? "true" : "false", [&target](const std::string& text) -> std::optional<std::string> {
            std::optional<bool> value = ParseTruthValue(text);
            if (!value) return std::string(kParseError);
            target = *value;
            return std::nullopt;
          }};
}

FlagSet::Bound FlagSet::Binding(std::string& target) {
  return {Kind::kString, target, [&target](const std::string& text) -> std::optional<std::string> {
            target = text;
            return std::nullopt;
          }};
}

FlagSet::Bound FlagSet::Binding(ArrayFlags& target) {
  // A list shows no default: its text form is always empty.
  return {Kind::kList, "", [&target](const std::string& text) -> std::optional<std::string> {
            // Appending keeps whatever the list held before, so initial entries stay in front of
            // those from the command line.
            target.push_back(text);
            return std::nullopt;
          }};
}

// Since min and max are the limits of the target's own type, the narrowing cast inside store
// cannot lose bits. The value is stored only after the range check has passed.
FlagSet::Bound FlagSet::IntBinding(std::int64_t current, std::int64_t min, std::int64_t max,
                                   std::function<void(std::int64_t)> store) {
  return {Kind::kInt, std::to_string(current),
          [min, max, store = std::move(store)](const std::string& text) -> std::optional<std::string> {
            std::int64_t value = 0;
            if (auto error = ParseIntegerLiteral(text, min, max, value)) return std::string(*error);
            store(value);
            return std::nullopt;
          }};
}

void FlagSet::Register(std::string name, std::string usage, Bound bound) {
  // ParseOne strips up to two dashes and cuts the name at '=', so such a name could never be
  // matched. These faults lie in the declaration, not in the user's input, hence logic_error
  // instead of a usage failure.
  if (name.empty() || name[0] == '-' || name.find('=') != std::string::npos) {
    throw std::logic_error("option name cannot be used on a command line: " + name);
  }
  if (options_.contains(name)) throw std::logic_error("option registered twice: " + name);
  Option option{
      name, std::move(usage), bound.kind, std::move(bound.defaultText), std::move(bound.set), false, {}, false, {}};
  // The map sorts by name, so declaration order is kept separately. This copy must come before
  // name is moved into the map.
  declared_.push_back(name);
  options_.emplace(std::move(name), std::move(option));
}

void FlagSet::PairForms(const std::string& longName, const std::string& shortName) {
  // Var has just registered both names, so neither lookup can miss.
  options_.find(longName)->second.shortForm = shortName;
  options_.find(shortName)->second.isShortForm = true;
}

void FlagSet::SetHelpText(std::string_view name, std::string text) {
  const auto option = options_.find(name);
  if (option == options_.end()) throw std::logic_error("help text for an undeclared option: " + std::string(name));
  option->second.helpText = std::move(text);
}

std::vector<OptionHelp> FlagSet::Describe() const {
  // One dash for a one-letter name, two for a word, as the usage lines write them.
  const auto written = [](const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; };
  std::vector<OptionHelp> entries;
  for (const std::string& name : declared_) {
    const Option& option = options_.find(name)->second;
    // The long form's entry already carries the short spelling, so listing this one would show the
    // option twice.
    if (option.isShortForm) continue;
    std::string forms = option.shortForm.empty() ? written(name) : written(option.shortForm) + ", " + written(name);
    entries.push_back({std::move(forms), option.helpText.empty() ? option.usage : option.helpText});
  }
  return entries;
}

// Mirrors the syntax of ParseOne without setting anything, so a change to one needs the same
// change in the other. A value option answers true even as the last argument, so pos + 1 may lie
// past the end. With min an integer option, "-min" gives true and "-min=2" false.
bool FlagSet::TakesNextWord(std::span<const std::string> args, std::size_t pos) const {
  const std::string& arg = args[pos];
  if (arg.size() < 2 || arg[0] != '-' || arg == "--") return false;
  std::string_view name(arg);
  name.remove_prefix(arg[1] == '-' ? 2 : 1);
  if (name.find('=') != std::string_view::npos) return false;
  const auto it = options_.find(name);
  if (it == options_.end()) return false;
  if (it->second.kind != Kind::kBool) return true;
  return it->second.takesTruthWord && pos + 1 < args.size() && (args[pos + 1] == "true" || args[pos + 1] == "false");
}

std::vector<std::string> FlagSet::Parse(std::span<const std::string> args) {
  // Only the records are cleared. Bound variables keep what an earlier Parse stored, so a list
  // option would go on growing.
  set_.clear();
  texts_.clear();
  given_.clear();
  std::vector<std::string> operands;
  std::size_t pos = 0;
  while (pos < args.size()) {
    const std::size_t at = pos;
    // ParseOne returns false in two ways: with pos moved past "--", or with pos still at an
    // operand. With options allowed among operands, {a, -f, --, -b} takes a as operand, sets f,
    // consumes "--" and leaves -b to the insertion below.
    if (ParseOne(args, pos)) continue;
    if (pos != at || !amongOperands_) break;  // after "--", or at the first operand
    operands.push_back(args[pos++]);
  }
  operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(pos), args.end());
  return operands;
}

std::vector<std::string> FlagSet::ParseAfterWord(std::span<const std::string> args) {
  // An empty list is passed on as it is, because subspan(1) on an empty span is undefined.
  return Parse(args.empty() ? args : args.subspan(1));
}

bool FlagSet::ParseOne(std::span<const std::string> args, std::size_t& pos) {
  const std::string& arg = args[pos];
  // An empty argument and a lone "-" are operands.
  if (arg.size() < 2 || arg[0] != '-') return false;
  std::size_t dashes = 1;
  if (arg[1] == '-') {
    dashes = 2;
    if (arg.size() == 2) {  // "--" ends the options and is consumed
      ++pos;
      return false;
    }
  }
  std::string name = arg.substr(dashes);
  // Catches "---x" and "--=x".
  if (name.empty() || name[0] == '-' || name[0] == '=') Fail("bad flag syntax: " + arg);
  ++pos;

  std::optional<std::string> value;
  // Cuts at the first '=', so "-env=A=B" gives env the text "A=B". With "-name=" the value is
  // present but empty, which differs from no value and keeps the next word from being taken.
  if (std::size_t eq = name.find('=', 1); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
  }

  auto it = options_.find(name);
  if (it == options_.end()) {
    // Reached only when the command declares no such option, so a registered h keeps its own
    // meaning.
    if (name == "help" || name == "h") FailWithUsageOnly();
    const std::vector<std::string_view> names(declared_.begin(), declared_.end());
    const std::string_view meant = ClosestCandidate(name, names);
    Fail("flag provided but not defined: -" + PrintableText(name),
         meant.empty()
             ? std::string()
             : T("Did you mean {{.Option}}?", {{"Option", (meant.size() == 1 ? "-" : "--") + std::string(meant)}}));
  }
  const Option& option = it->second;

  if (option.kind == Kind::kBool) {
    // A truth-valued option takes a value only in the "=" form.
    if (value) {
      if (auto error = option.set(*value)) {
        Fail("invalid boolean value " + Quote(*value) + " for -" + name + ": " + *error);
      }
    } else if (option.takesTruthWord && pos < args.size() && (args[pos] == "true" || args[pos] == "false")) {
      value = args[pos++];
      // The result can be ignored, since both words are valid truth values.
      option.set(*value);
    } else {
      option.set("true");
    }
  } else {
    // The next word is taken whatever it looks like: {"-min", "-1"} gives min the text "-1", and
    // even "--" would be used up as a value.
    if (!value && pos < args.size()) value = args[pos++];
    if (!value) Fail("flag needs an argument: -" + name);
    if (auto error = option.set(*value)) {
      Fail("invalid value " + Quote(*value) + " for flag -" + name + ": " + *error);
    }
  }
  // Recorded only after the setter succeeded, and under the spelling typed, so "-e" does not make
  // WasSet("env") true. A bare switch is recorded as "true".
  set_.insert(name);
  texts_[name] = value.value_or("true");
  given_.emplace_back(name, texts_[name]);
  return true;
}

std::string FlagSet::TextOf(std::string_view name) const {
  const auto it = texts_.find(name);
  return it == texts_.end() ? std::string() : it->second;
}

std::vector<std::string> FlagSet::TextsGiven(std::initializer_list<std::string_view> names) const {
  std::vector<std::string> texts;
  // Reads given_ because texts_ keeps just the last text of each name and loses the order between
  // two spellings.
  for (const auto& [name, text] : given_) {
    if (std::find(names.begin(), names.end(), name) != names.end()) texts.push_back(text);
  }
  return texts;
}

std::string FlagSet::Defaults() const {
  std::string out;
  for (const auto& [name, option] : options_) {
    std::string entry = "  -" + name;
    switch (option.kind) {
      case Kind::kBool:
        break;
      case Kind::kString:
        entry += " string";
        break;
      case Kind::kInt:
        entry += " int";
        break;
      case Kind::kList:
        entry += " value";
        break;
    }
    // A one-letter truth-valued option keeps its help text on the same line.
    entry += entry.size() <= 4 ? "\t" : "\n    \t";
    // Further lines of a help text get the same indentation as the first.
    entry += ReplaceAll(option.usage, "\n", "\n    \t");
    // A default that equals the type's empty value (false, 0 or no text) is not mentioned. Lists
    // always fall under this, as their default text is empty.
    bool zero = option.defaultText.empty() || (option.kind == Kind::kBool && option.defaultText == "false") ||
                (option.kind == Kind::kInt && option.defaultText == "0");
    if (!zero) {
      entry += " (default " + (option.kind == Kind::kString ? Quote(option.defaultText) : option.defaultText) + ")";
    }
    out += entry + "\n";
  }
  return out;
}

void FlagSet::FailInvalidValue(std::string_view name, const std::string& value, std::string_view reason) {
  Fail("invalid value " + Quote(value) + " for flag -" + std::string(name) + ": " + std::string(reason));
}

void FlagSet::Fail(const std::string& message, const std::string& advice) {
  *output_ << message << "\n";
  if (!advice.empty()) *output_ << advice << "\n";
  FailWithUsageOnly();
}

void FlagSet::FailWithUsageOnly() {
  *output_ << "Usage of " << name_ << ":\n" << Defaults();
  // Flushed before the throw, so the message is written out before the exception leaves this
  // function.
  output_->Flush();
  throw UsageFailure(kParseErrorStatus);
}

}  // namespace zt
