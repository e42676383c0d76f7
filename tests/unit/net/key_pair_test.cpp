#include "net/key_pair.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_pki.h"

namespace zt::net {
namespace {

// Two client pairs of one authority; "mine" is written as cert.pem and key.pem.
class KeyPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WritePem(dir_.File("cert.pem"), mine_.cert.get());
    test::WritePem(dir_.File("key.pem"), mine_.key.get());
  }
  test::TempFolder dir_;
  test::TestCa ca_{"ca"};
  test::TestCa::Issued mine_ = ca_.Issue("me", "");
  test::TestCa::Issued other_ = ca_.Issue("other", "");
};

TEST_F(KeyPairTest, AcceptsOnlyAKeyThatBelongsToTheCertificate) {
  test::WritePem(dir_.File("other-key.pem"), other_.key.get());
  std::ofstream(dir_.File("garbage.pem")) << "not a certificate\n";
  std::filesystem::create_directory(dir_.File("folder.pem"));

  EXPECT_TRUE(CheckKeyPair(dir_.File("cert.pem"), dir_.File("key.pem")));

  struct Case {
    std::string cert, key, messagePart;
  };
  const std::vector<Case> failures = {
      {dir_.File("cert.pem"), dir_.File("other-key.pem"), "private key does not match public key"},
      {dir_.File("cert.pem"), dir_.File("absent.pem"), "absent.pem"},
      {dir_.File("absent.pem"), dir_.File("key.pem"), "absent.pem"},
      // A file that is there but cannot be read names the system's reason, not absence.
      {dir_.File("cert.pem"), dir_.File("folder.pem"), "folder.pem: Is a directory"},
      {dir_.File("garbage.pem"), dir_.File("key.pem"), "certificate input"},
      {dir_.File("cert.pem"), dir_.File("cert.pem"), "key input"},
  };
  for (const auto& c : failures) {
    auto result = CheckKeyPair(c.cert, c.key);
    ASSERT_FALSE(result) << c.cert << " " << c.key;
    EXPECT_NE(result.error().message.find(c.messagePart), std::string::npos) << result.error().message;
  }
}

// Out of file descriptors, the pair's error says so: the user must not hunt for a missing file.
TEST_F(KeyPairTest, NamesTheSystemReasonWhenAFileCannotBeOpened) {
  // A file that exists but cannot be opened must not pass for a missing one: the system's reason
  // (here a link to itself; out of descriptors in a large batch) is what the user needs to see.
#ifdef _WIN32
  // Windows: the key held open by another handle that shares nothing.
  const std::wstring key = std::filesystem::path(dir_.File("key.pem")).wstring();
  HANDLE held = CreateFileW(key.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto shared = CheckKeyPair(dir_.File("cert.pem"), dir_.File("key.pem"));
  CloseHandle(held);
  ASSERT_FALSE(shared);
  EXPECT_NE(shared.error().message.find("open " + dir_.File("key.pem") + ": "), std::string::npos)
      << shared.error().message;
  EXPECT_NE(shared.error().kind, ErrorKind::kNotExist);
#else
  std::filesystem::create_symlink(dir_.File("loop.pem"), dir_.File("loop.pem"));
  auto result = CheckKeyPair(dir_.File("cert.pem"), dir_.File("loop.pem"));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("loop.pem: Too many levels of symbolic links"), std::string::npos)
      << result.error().message;
  EXPECT_NE(result.error().kind, ErrorKind::kNotExist);
#endif
}

// A pair is read once per process, but a file replaced since (a refreshed certificate) is read again.
TEST_F(KeyPairTest, ReadsFilesAgainWhenTheyChange) {
  auto first = LoadKeyPair(dir_.File("cert.pem"), dir_.File("key.pem"));
  ASSERT_TRUE(first);
  auto again = LoadKeyPair(dir_.File("cert.pem"), dir_.File("key.pem"));
  ASSERT_TRUE(again);
  EXPECT_EQ(first->get(), again->get());

  test::WritePem(dir_.File("key.pem"), other_.key.get());
  EXPECT_FALSE(CheckKeyPair(dir_.File("cert.pem"), dir_.File("key.pem")));
  test::WritePem(dir_.File("cert.pem"), other_.cert.get());
  EXPECT_TRUE(CheckKeyPair(dir_.File("cert.pem"), dir_.File("key.pem")));
}

// A FIFO without a writer in place of the key, or a certificate that links to a device without
// end, is refused at once instead of waited on or read until memory runs out.
TEST_F(KeyPairTest, RefusesFilesThatAreNotSmallRegularFiles) {
  {
    std::ofstream huge(dir_.File("huge.pem"));
    huge << std::ifstream(dir_.File("cert.pem")).rdbuf() << std::string(kMaxCertificateFileBytes, '#');
  }
  std::vector<std::pair<std::string, std::string>> refused = {{dir_.File("huge.pem"), dir_.File("key.pem")}};
#ifdef _WIN32
  // No FIFO in the file system and no /dev/zero: the null device stands for a file without end.
  refused.emplace_back(dir_.File("cert.pem"), "NUL");
  refused.emplace_back("NUL", dir_.File("key.pem"));
#else
  ASSERT_EQ(::mkfifo(dir_.File("fifo.pem").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir_.File("zero.pem"));
  refused.emplace_back(dir_.File("cert.pem"), dir_.File("fifo.pem"));
  refused.emplace_back(dir_.File("zero.pem"), dir_.File("key.pem"));
#endif
  for (const auto& [cert, key] : refused) {
    auto result = CheckKeyPair(cert, key);
    ASSERT_FALSE(result) << cert << " " << key;
    EXPECT_TRUE(result.error().message.find("not a regular file") != std::string::npos ||
                result.error().message.find("larger than 1048576 bytes") != std::string::npos)
        << result.error().message;
  }
}

// A set is checked in memory before it is stored: each part parses and the key is the certificate's.
TEST_F(KeyPairTest, ACertificateSetIsUsableOnlyWhenEveryPartParsesAndTheKeyMatches) {
  auto pem = [](auto* object) {
    BIO* bio = BIO_new(BIO_s_mem());
    if constexpr (std::is_same_v<decltype(object), X509*>) {
      PEM_write_bio_X509(bio, object);
    } else {
      PEM_write_bio_PrivateKey(bio, object, nullptr, nullptr, 0, nullptr, nullptr);
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
  };
  const std::string caPem = pem(ca_.Cert()), certPem = pem(mine_.cert.get()), keyPem = pem(mine_.key.get());
  EXPECT_TRUE(CheckCertificateSet(caPem, certPem, keyPem));

  const struct {
    const char* name;
    std::string ca, cert, key, reason;
  } cases[] = {
      {"another pair's key", caPem, certPem, pem(other_.key.get()), "private key does not match public key"},
      {"key and certificate swapped", caPem, keyPem, certPem, "certificate input"},
      {"CA not PEM", "ca", certPem, keyPem, "CA input"},
      {"certificate not PEM", caPem, "cert", keyPem, "certificate input"},
      {"key not PEM", caPem, certPem, "key", "key input"},
      {"key cut short", caPem, certPem, keyPem.substr(0, keyPem.size() / 2), "key input"},
      {"key past the bound", caPem, certPem, keyPem + std::string(kMaxCertificateFileBytes, '#'), "larger than"},
  };
  for (const auto& c : cases) {
    auto result = CheckCertificateSet(c.ca, c.cert, c.key);
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().message.find(c.reason), std::string::npos) << c.name << ": " << result.error().message;
  }
}

}  // namespace
}  // namespace zt::net
