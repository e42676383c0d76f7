#include "containers-plugin/commands/docker/local_docker.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace zt {
namespace {

TEST(RegistryHostForm, AcceptsHostNamesAndAddressesWithAnOptionalPort) {
  for (const std::string host :
       {"registry.example.net", "registry.ng.skyloft.example", "localhost", "localhost:5000", "registry-1.example:443",
        "my_registry.internal", "192.0.2.7", "192.0.2.7:65535", "[2001:db8::1]", "[::1]:5000", "[::ffff:192.0.2.1]"}) {
    EXPECT_TRUE(IsRegistryHostForm(host)) << host;
  }
}

TEST(RegistryHostForm, RefusesWhatCouldReadAsAnOptionOrIsNoHost) {
  for (const std::string& host : std::vector<std::string>{"",
                                                          "-",
                                                          "--username=bearer",
                                                          "-H",
                                                          "-registry.example",
                                                          "a.-b",
                                                          "registry example",
                                                          " registry",
                                                          "registry/evil",
                                                          "registry.example/path",
                                                          "https://registry.example",
                                                          "reg\nhost",
                                                          std::string("reg\0host", 8),
                                                          "reg\x7fhost",
                                                          "\xe2\x80\xae.example",
                                                          "user@registry",
                                                          "a..b",
                                                          ".registry",
                                                          "registry.",
                                                          "host:",
                                                          "host:0",
                                                          "host:65536",
                                                          "host:+80",
                                                          "host:http",
                                                          "host:80:81",
                                                          "2001:db8::1",
                                                          "[2001:db8::1",
                                                          "[]",
                                                          "[2001:db8::1]x",
                                                          "[2001:db8::1]:",
                                                          "[x::1]",
                                                          std::string(254, 'a')}) {
    EXPECT_FALSE(IsRegistryHostForm(host)) << host;
  }
}

TEST(DockerProbeTimeout, IsSixtySecondsUnlessAWholeNumberOfSecondsIsSet) {
  const struct {
    const char* value;  // nullptr: unset
    long long milliseconds;
  } cases[] = {
      {nullptr, 60'000}, {"5", 5'000}, {"0", 60'000}, {"-3", 60'000}, {"1.5", 60'000}, {"soon", 60'000}, {"", 60'000},
  };
  for (const auto& c : cases) {
    if (c.value != nullptr) platform::SetEnv("ZT_DOCKER_PROBE_TIMEOUT", c.value);
    else platform::UnsetEnv("ZT_DOCKER_PROBE_TIMEOUT");
    EXPECT_EQ(DockerProbeTimeout().count(), c.milliseconds) << (c.value ? c.value : "unset");
  }
  platform::UnsetEnv("ZT_DOCKER_PROBE_TIMEOUT");
}

}  // namespace
}  // namespace zt
