// The base of a UI that wraps another: every operation passes through to the inner UI, and a
// wrapper overrides only the ones it changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ending.h"
#include "sdk/terminal/ui.h"

namespace zt {

class ForwardingUI : public UI {
 public:
  explicit ForwardingUI(UI& inner) : inner_(inner) {}

  void Say(std::string_view message) override { inner_.Say(message); }
  void Warn(std::string_view message) override { inner_.Warn(message); }
  void Ok() override { inner_.Ok(); }
  [[noreturn]] void Failed(std::string_view message) override {
    inner_.Failed(message);
    throw QuietEnd();  // not reached: the compiler does not take a virtual [[noreturn]] for granted
  }
  void Prompt(std::string_view message) override { inner_.Prompt(message); }
  std::string Ask(std::string_view prompt) override { return inner_.Ask(prompt); }
  std::string AskForPassword(std::string_view prompt) override { return inner_.AskForPassword(prompt); }
  bool Confirm(std::string_view prompt) override { return inner_.Confirm(prompt); }
  bool ConfirmWithDefault(bool defaultValue, std::string_view prompt) override {
    return inner_.ConfirmWithDefault(defaultValue, prompt);
  }
  int SelectOne(const std::vector<std::string>& options, std::string_view prompt) override {
    return inner_.SelectOne(options, prompt);
  }
  std::unique_ptr<Table> MakeTable(const std::vector<std::string>& headers) override {
    return inner_.MakeTable(headers);
  }
  platform::TextWriter& Writer() override { return inner_.Writer(); }

 protected:
  UI& Inner() const { return inner_; }

 private:
  UI& inner_;
};

}  // namespace zt
