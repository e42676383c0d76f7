// Asks the operating system for the user's locale.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zt {

class Detector {
 public:
  virtual ~Detector() = default;
  virtual std::string DetectLocale() const = 0;    // "pt-BR"; empty when unknown
  virtual std::string DetectLanguage() const = 0;  // "pt"; empty when unknown
};

// On POSIX the locale comes from the first non-empty of LC_ALL, LC_MESSAGES and LANG, without its
// ".codeset" and "@modifier"; "C" and "POSIX" name no user locale.
class SystemLocaleDetector : public Detector {
 public:
  using EnvReader = std::function<std::optional<std::string>(const char* name)>;

  SystemLocaleDetector();  // reads the process environment
  explicit SystemLocaleDetector(EnvReader readEnv);

  std::string DetectLocale() const override;
  std::string DetectLanguage() const override;

 private:
  EnvReader readEnv_;
};

}  // namespace zt
