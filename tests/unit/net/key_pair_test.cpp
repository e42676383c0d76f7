#include "net/key_pair.h"

#include <gtest/gtest.h>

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
  // A file that exists but cannot be opened must not pass for a missing one: the system's reason
  // (here a link to itself; out of descriptors in a large batch) is what the user needs to see.
  std::filesystem::create_symlink(dir.File("loop.pem"), dir.File("loop.pem"));
  auto result = CheckKeyPair(dir.File("cert.pem"), dir.File("loop.pem"));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("loop.pem: Too many levels of symbolic links"), std::string::npos)
      << result.error().message;
  EXPECT_NE(result.error().kind, "not_exist");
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
