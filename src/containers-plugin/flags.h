// The option parser every command handler uses. It follows the conventions users of this CLI know
// from its other commands: -name and --name are the same option; a value follows after "=" or as
// the next argument; a truth-valued option takes a value only in the "=" form; parsing stops at
// the first operand, at "-" or after "--". A parse error prints the message and the option list on
// standard error and ends the command with exit status 2 (zt::ExitRequest).
//
//   FlagSet flags;                                    // named "plugin_command"
//   std::string min = "1";                            // the variable's value is the default
//   bool quiet = false;
//   ArrayFlags env;
//   flags.Var(min, "min", T("Minimum Instances"));
//   flags.Var(quiet, "q", T("Only display IDs"));
//   flags.Var(env, "env", T("Environment Variables"), "e", T("Environment Variables (shorthand)"));
//   Args operands = flags.ParseAfterWord(args);       // skips the routed command word
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_stream.h"

namespace zt {

// The values of a repeatable option, in command-line order (each occurrence appends one).
using ArrayFlags = std::vector<std::string>;

// The value types an option can be bound to.
template <class V>
concept FlagValue = std::same_as<V, bool> || std::same_as<V, std::string> || std::same_as<V, ArrayFlags> ||
                    (std::signed_integral<V> && !std::same_as<V, bool>);

// The truth values of options and of the start-up flags: "1", "t", "T", "TRUE", "true", "True" and
// "0", "f", "F", "FALSE", "false", "False"; anything else is no truth value.
std::optional<bool> ParseTruthValue(std::string_view text);

class FlagSet {
 public:
  explicit FlagSet(std::string name = "plugin_command");

  // Where parse errors and the option list go; standard error unless a test redirects it.
  void SetOutput(platform::TextWriter& output) { output_ = &output; }

  // Registers an option bound to target; the target's current value is the option's default.
  // The name is written without dashes; the help text is shown exactly as given, so pass
  // T("...") for a translated one.
  template <FlagValue V>
  void Var(V& target, std::string name, std::string usage) {
    Register(std::move(name), std::move(usage), Binding(target));
  }
  // A long and a short form: two registered options bound to one variable.
  template <FlagValue V>
  void Var(V& target, std::string longName, std::string longUsage, std::string shortName, std::string shortUsage) {
    Var(target, std::move(longName), std::move(longUsage));
    Var(target, std::move(shortName), std::move(shortUsage));
  }

  // Parses the options at the front of args and returns the operands that follow them. Ends the
  // command with exit status 2 on a parse error and for -h, -help or --help when they are not
  // registered.
  std::vector<std::string> Parse(std::span<const std::string> args);
  // The same for a handler's argument list, whose first element is the routed command word.
  std::vector<std::string> ParseAfterWord(std::span<const std::string> args);

  // Whether the last Parse set the option of this name (either spelling counts only for itself).
  bool WasSet(std::string_view name) const { return set_.contains(name); }

  // The option list of the usage message: one entry per option, sorted by name.
  std::string Defaults() const;

  // Ends the command as a value the option cannot take does, for a value the handler judges
  // after parsing: "invalid value ... for flag -name: reason", the option list, exit status 2.
  [[noreturn]] void FailInvalidValue(std::string_view name, const std::string& value, std::string_view reason);

 private:
  enum class Kind { Bool, String, Int, List };
  struct Option {
    std::string name;
    std::string usage;
    Kind kind;
    std::string defaultText;
    // Stores the text; returns the conversion's error message when the text is not a value.
    std::function<std::optional<std::string>(const std::string&)> set;
  };
  struct Bound {
    Kind kind;
    std::string defaultText;
    std::function<std::optional<std::string>(const std::string&)> set;
  };

  static Bound Binding(bool& target);
  static Bound Binding(std::string& target);
  static Bound Binding(ArrayFlags& target);
  template <std::signed_integral I>
  static Bound Binding(I& target) {
    return IntBinding(static_cast<std::int64_t>(target), std::numeric_limits<I>::min(),
                      std::numeric_limits<I>::max(), [&target](std::int64_t v) { target = static_cast<I>(v); });
  }
  static Bound IntBinding(std::int64_t current, std::int64_t min, std::int64_t max,
                          std::function<void(std::int64_t)> store);

  void Register(std::string name, std::string usage, Bound bound);
  // Parses the option at args[pos] and advances pos past it and its value; false when the
  // options end there (pos then points at the first operand).
  bool ParseOne(std::span<const std::string> args, std::size_t& pos);
  [[noreturn]] void Fail(const std::string& message);
  [[noreturn]] void FailWithUsageOnly();

  std::string name_;
  platform::TextWriter* output_;
  std::map<std::string, Option, std::less<>> options_;
  std::set<std::string, std::less<>> set_;
};

}  // namespace zt
