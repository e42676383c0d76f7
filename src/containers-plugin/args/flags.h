// The option parser every command handler uses. It follows the conventions users of this CLI know
// from its other commands: -name and --name are the same option; a value follows after "=" or as
// the next argument; a truth-valued option takes a value only in the "=" form; parsing stops at
// the first operand, at "-" or after "--". A parse error prints the message and the option list on
// standard error and ends the command with exit status 2 (zt::UsageFailure).
//
//   FlagSet flags;                                    // named "plugin_command"
//   std::string min = "1";                            // the variable's value is the default
//   bool quiet = false;
//   ArrayFlags env;
//   flags.Var(min, "min", T("Minimum Instances"));
//   flags.Var(quiet, "q", T("Only display IDs"));
//   flags.Var(env, "env", T("Environment Variables"), "e", T("Environment Variables (shorthand)"));
//   Args operands = flags.ParseAfterWord(args);       // skips the routed command word
//
// A command declares its options once, in a function that binds them to a struct of its values
// (commands/options.h); its handler parses with ParseOptions and its row in the command table
// points at OptionsOf, from which help lists them without running the handler.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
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

// One entry of a command's option list in help: its forms ("-n, --hostname") and help text.
struct OptionHelp {
  std::string forms;
  std::string usage;
};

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
    const std::string first = longName;
    const std::string second = shortName;
    Var(target, std::move(longName), std::move(longUsage));
    Var(target, std::move(shortName), std::move(shortUsage));
    PairForms(first, second);
  }
  // A switch whose usage shows "false|true": besides the usual forms it takes a following word
  // true or false as its value (-P false), so the usage line reads as it parses.
  void VarTakingTruthWord(bool& target, std::string name, std::string usage) {
    const std::string registered = name;
    Var(target, std::move(name), std::move(usage));
    options_.find(registered)->second.takesTruthWord = true;
  }

  // Help shows this text for the declared option instead of its usage text, which the option
  // list of a parse error keeps as it is.
  void SetHelpText(std::string_view name, std::string text);

  // Options may also follow the operands, for a command whose usage line writes them there
  // (`group-remove NAME... [--force, -f]`): parsing then goes on after an operand and stops only
  // at "--", so a name that begins with "-" is written after "--".
  void TakeOptionsAmongOperands() { amongOperands_ = true; }

  // Parses the options at the front of args and returns the operands that follow them. Ends the
  // command with exit status 2 on a parse error and for -h, -help or --help when they are not
  // registered.
  std::vector<std::string> Parse(std::span<const std::string> args);
  // The same for a handler's argument list, whose first element is the routed command word.
  std::vector<std::string> ParseAfterWord(std::span<const std::string> args);

  // Whether the last Parse set the option of this name (either spelling counts only for itself).
  bool WasSet(std::string_view name) const { return set_.contains(name); }
  // The text the last Parse gave the option of this name, the last one if given twice; empty
  // when it was not given.
  std::string TextOf(std::string_view name) const;
  // Every text the last Parse gave to any of these names (an option's two spellings), in the
  // order given: more than one means all but the last were overwritten.
  std::vector<std::string> TextsGiven(std::initializer_list<std::string_view> names) const;

  // The option list of the usage message: one entry per option, sorted by name.
  std::string Defaults() const;

  // The options for help, in the order they were declared; a long and a short form bound
  // together make one entry with the long form's help text.
  std::vector<OptionHelp> Describe() const;
  // Whether an option of this name (without dashes) is declared.
  bool Defines(std::string_view name) const { return options_.contains(name); }
  // Whether args[pos] is one of these options that takes the next word as its value: a value
  // option written without "=", or a switch shown as false|true followed by one of those words.
  bool TakesNextWord(std::span<const std::string> args, std::size_t pos) const;
  // Ends the command as a value the option cannot take does, for a value the handler judges
  // after parsing: "invalid value ... for flag -name: reason", the option list, exit status 2.
  [[noreturn]] void FailInvalidValue(std::string_view name, const std::string& value, std::string_view reason);

 private:
  enum class Kind { kBool, kString, kInt, kList };
  struct Option {
    std::string name;
    std::string usage;
    Kind kind;
    std::string defaultText;
    // Stores the text; returns the conversion's error message when the text is not a value.
    std::function<std::optional<std::string>(const std::string&)> set;
    bool takesTruthWord = false;
    std::string shortForm;     // of a long form bound together with it
    bool isShortForm = false;  // listed with its long form
    std::string helpText;      // help's own text, when it differs from the usage text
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
    return IntBinding(static_cast<std::int64_t>(target), std::numeric_limits<I>::min(), std::numeric_limits<I>::max(),
                      [&target](std::int64_t v) { target = static_cast<I>(v); });
  }
  static Bound IntBinding(std::int64_t current, std::int64_t min, std::int64_t max,
                          std::function<void(std::int64_t)> store);

  void Register(std::string name, std::string usage, Bound bound);
  void PairForms(const std::string& longName, const std::string& shortName);
  // Parses the option at args[pos] and advances pos past it and its value; false when the
  // options end there (pos then points at the first operand).
  bool ParseOne(std::span<const std::string> args, std::size_t& pos);
  [[noreturn]] void Fail(const std::string& message, const std::string& advice = {});
  [[noreturn]] void FailWithUsageOnly();

  std::string name_;
  platform::TextWriter* output_;
  std::map<std::string, Option, std::less<>> options_;
  std::vector<std::string> declared_;  // names in declaration order
  std::set<std::string, std::less<>> set_;
  std::map<std::string, std::string, std::less<>> texts_;   // as given in the last Parse
  std::vector<std::pair<std::string, std::string>> given_;  // name and text, in the order given
  bool amongOperands_ = false;
};

// A command's options declared once: kDeclare registers each of them on a FlagSet, bound to a
// member of Values.
template <class Values>
using OptionDeclaration = void (*)(FlagSet&, Values&);

// Parses a handler's argument list (first element: the routed command word) into values with the
// command's declaration; returns the operands.
template <class Values>
std::vector<std::string> ParseOptions(OptionDeclaration<Values> declare, Values& values,
                                      std::span<const std::string> args) {
  FlagSet flags;
  declare(flags, values);
  return flags.ParseAfterWord(args);
}

// The FlagSet of a declaration, bound to values of its own: what help and the dispatcher read, and
// what tests parse usage lines with. The row of a command in the table points at
// OptionsOf<Values, kDeclare>.
class DeclaredOptions {
 public:
  virtual ~DeclaredOptions() = default;
  virtual FlagSet& Flags() = 0;
};
// The values a declaration binds its options to, as the dispatcher parsed them for the handler.
template <class Values>
class DeclaredValues : public DeclaredOptions {
 public:
  Values values{};
};
template <class Values, OptionDeclaration<Values> kDeclare>
std::unique_ptr<DeclaredOptions> OptionsOf() {
  struct Held : DeclaredValues<Values> {
    Held() { kDeclare(flags, this->values); }
    FlagSet& Flags() override { return flags; }
    FlagSet flags;
  };
  return std::make_unique<Held>();
}
using OptionsLister = std::unique_ptr<DeclaredOptions> (*)();

}  // namespace zt
