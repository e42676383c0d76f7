#include "net/key_pair.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "unit/net/test_pki.h"

namespace zt::net {
namespace {

// Two client pairs of one authority; "mine" is written as cert.pem and key.pem.
class KeyPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WritePem(dir.File("cert.pem"), mine.cert.get());
    testing::WritePem(dir.File("key.pem"), mine.key.get());
  }
  testing::TempDir dir;
  testing::TestCa ca{"ca"};
  testing::TestCa::Issued mine = ca.Issue("me", "");
  testing::TestCa::Issued other = ca.Issue("other", "");
};

TEST_F(KeyPairTest, AcceptsOnlyAKeyThatBelongsToTheCertificate) {
  testing::WritePem(dir.File("other-key.pem"), other.key.get());
  std::ofstream(dir.File("garbage.pem")) << "not a certificate\n";
  std::filesystem::create_directory(dir.File("folder.pem"));

  EXPECT_TRUE(CheckKeyPair(dir.File("cert.pem"), dir.File("key.pem")));

  struct Case {
    std::string cert, key, message_part;
  };
  const std::vector<Case> failures = {
      {dir.File("cert.pem"), dir.File("other-key.pem"), "private key does not match public key"},
      {dir.File("cert.pem"), dir.File("absent.pem"), "absent.pem"},
      {dir.File("absent.pem"), dir.File("key.pem"), "absent.pem"},
      // A file that is there but cannot be read names the system's reason, not absence.
      {dir.File("cert.pem"), dir.File("folder.pem"), "folder.pem: Is a directory"},
      {dir.File("garbage.pem"), dir.File("key.pem"), "certificate input"},
      {dir.File("cert.pem"), dir.File("cert.pem"), "key input"},
  };
  for (const auto& c : failures) {
    auto result = CheckKeyPair(c.cert, c.key);
    ASSERT_FALSE(result) << c.cert << " " << c.key;
    EXPECT_NE(result.error().message.find(c.message_part), std::string::npos) << result.error().message;
  }
}

// Out of file descriptors, the pair's error says so: the user must not hunt for a missing file.
TEST_F(KeyPairTest, NamesTheSystemReasonWhenAFileCannotBeOpened) {
  const auto without_descriptors = [this] {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    auto result = CheckKeyPair(dir.File("cert.pem"), dir.File("key.pem"));
    std::_Exit(!result && result.error().message.find("Too many open files") != std::string::npos ? 0 : 1);
  };
  EXPECT_EXIT(without_descriptors(), ::testing::ExitedWithCode(0), "");
}

// A pair is read once per process, but a file replaced since (a refreshed certificate) is read again.
TEST_F(KeyPairTest, ReadsFilesAgainWhenTheyChange) {
  auto first = LoadKeyPair(dir.File("cert.pem"), dir.File("key.pem"));
  ASSERT_TRUE(first);
  auto again = LoadKeyPair(dir.File("cert.pem"), dir.File("key.pem"));
  ASSERT_TRUE(again);
  EXPECT_EQ(first->get(), again->get());

  testing::WritePem(dir.File("key.pem"), other.key.get());
  EXPECT_FALSE(CheckKeyPair(dir.File("cert.pem"), dir.File("key.pem")));
  testing::WritePem(dir.File("cert.pem"), other.cert.get());
  EXPECT_TRUE(CheckKeyPair(dir.File("cert.pem"), dir.File("key.pem")));
}

}  // namespace
}  // namespace zt::net
