#include "containers-plugin/request/outcome.h"

#include "containers-plugin/i18n/i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

bool IsAcceptedStatus(std::string_view statusText) {
  for (std::string_view code : {"201", "200", "202", "204"}) {
    if (statusText.find(code) != std::string_view::npos) return true;
  }
  return false;
}

bool IsLoginProblemStatus(std::string_view statusText) { return statusText.find("401") != std::string_view::npos; }

std::string NetworkErrorMessage() { return T("\nError getting response, check your network connection.\n"); }

std::string LoginProblemMessage() {
  return T("A problem occurred with your login state. Your session might have expired, or there might be a "
           "different problem. Use \"{{.Command}}\" to log in again.",
           {{"Command", CommandColor("skyloft login")}});
}

std::string RejectedBodyMessage(std::string_view body) {
  std::string message = "\n";
  message += PrintableText(body);
  message += '\n';
  return message;
}

}  // namespace zt
