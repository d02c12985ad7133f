// Self-update: version order, minisign checks, manifests, and installs from a feed on 127.0.0.1,
// including the cases that must leave the installation untouched.
#include <sodium.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/updater/installer.h"
#include "shell/updater/minisign.h"
#include "shell/updater/release_manifest.h"
#include "shell/updater/system_installer.h"
#include "shell/updater/updater.h"
#include "test_support.h"
#include "update_feed_server.h"

namespace ombry::shell::updater {
namespace {

namespace fs = std::filesystem;
using ombry::testing::TempDir;
using ombry::testing::UpdateFeedServer;

// Uses the standard padded alphabet. The length libsodium reports counts a terminating NUL: three
// input bytes give 5, four characters plus the NUL, so one character has to come off before the
// text can be joined to other strings.
std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// A signing key in minisign's formats, made with libsodium.
struct TestKey {
  // Ed25519 keys as libsodium lays them out: 32 bytes of public key, and 64 of secret key, which
  // hold the seed and the public key again.
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // Raw bytes, not text. The same id goes into the public key and into the signatures made here,
  // which lets a verifier tell a foreign key from damaged bytes.
  std::string id = std::string(8, '\0');

  TestKey() {
    // sodium_init returns 1 when the library is already set up, which is normal here because
    // several keys are made in one process. Only a negative result is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    // The id is drawn separately from the key pair, so two TestKeys differ in id as well as in key
    // material.
    randombytes_buf(id.data(), id.size());
  }

  // As configured: base64 of the two-line public-key file.
  std::string pubkey_setting() const {
    // The key line packs 2 bytes of algorithm, 8 of id and 32 of key, 42 in all, which base64
    // turns into 56 characters without padding.
    const std::string line = base64("Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk));
    // The key is therefore encoded twice: once inside its line, and once more with the whole file,
    // so that a two-line file fits into a single-line setting.
    return base64("untrusted comment: minisign public key\n" + line + "\n");
  }

  // Returns a complete four-line signature file: an untrusted comment, the package signature, the
  // trusted comment, and a second signature that protects that comment. With `prehashed` the
  // signature covers a BLAKE2b digest and is tagged "ED"; without it, it covers the message itself
  // and is tagged "Ed". The default comment names no version, which matters to callers that go on
  // to install.
  std::string sign(std::string_view message, bool prehashed = true, const std::string& comment = "test release") const {
    std::string signed_bytes(message);
    if (prehashed) {
      // The longest BLAKE2b output, 64 bytes, is what the prehashed format signs. A shorter digest
      // would give a signature that does not verify.
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         nullptr, 0);
      signed_bytes.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                         signed_bytes.size(), sk);
    const std::string sig(reinterpret_cast<const char*>(signature), sizeof signature);
    // The second signature covers the 64 raw signature bytes followed by the comment, without
    // algorithm or id. That ties the comment to this one signature and lets it be checked without
    // the package bytes.
    const std::string global_message = sig + comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), sk);
    // The tag must agree with what was signed above. The encoded part is 2 + 8 + 64 = 74 bytes, or
    // 100 base64 characters.
    return "untrusted comment: signature\n" + base64(std::string(prehashed ? "ED" : "Ed") + id + sig) +
           "\ntrusted comment: " + comment + "\n" +
           base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
  }
};

// A view without a copy: the text has to outlive the span, so pass a named string rather than a
// temporary one that is used later.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that cannot be opened reads as an empty string instead of throwing, so a missing file
// shows up as a failed comparison in the test that reads it.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent directories and overwrites an existing file. `perms` replaces the whole
// mode, so a script needs owner_all to be runnable.
void write_file(const fs::path& path, const std::string& content,
                fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary and closes at the end of this statement. The content is thus on disk
  // before the mode changes, and a script written here is no longer open for writing when it is
  // started.
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, perms);
}

// A gzip-compressed ustar archive built by hand, so that a test can also hold what no packing
// tool would write.
struct TarEntry {
  // Written to the header as given, including "./" or "..", because the tests need paths that an
  // ordinary packing tool would refuse or tidy up.
  std::string name;
  std::string content;
  bool executable = false;
  // The ustar type flag: '0' is a regular file, '5' a directory and '2' a symbolic link. Content
  // is packed for '0' alone.
  char type = '0';
};

// Writes one 512-byte header per entry, then the content padded to full blocks, and compresses the
// result in a single call. Entries keep their order and nothing about them is checked.
std::string make_package(const std::vector<TarEntry>& entries) {
  std::string tar;
  for (const TarEntry& entry : entries) {
    // Starting from zeros leaves unused fields, such as the link name, empty. The name is cut at
    // 99 characters, because snprintf keeps the last byte for its NUL.
    char header[512] = {};
    std::snprintf(header, 100, "%s", entry.name.c_str());
    std::snprintf(header + 100, 8, "%07o", entry.type == '5' || entry.executable ? 0755 : 0644);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    // Numbers in a tar header are octal text. The 14 bytes of "release 0.2.0\n" become
    // 00000000016. Links and directories must state 0, since no content blocks follow them and a
    // reader would otherwise skip over the next header.
    std::snprintf(header + 124, 12, "%011zo", entry.type == '0' ? entry.content.size() : 0);
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = entry.type;
    // The literal is in two pieces because "\000" in one piece would be read as a single octal
    // escape. Together they give the eight bytes of magic and version: "ustar", a NUL and "00".
    std::memcpy(header + 257,
                "ustar\0"
                "00",
                8);
    // The checksum is defined over the header with its own field filled with spaces, so this has
    // to come after the other fields are set and before the sum.
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    // The bytes are summed as unsigned. Where char is signed, a non-ASCII name would otherwise
    // lower the sum and the header would be rejected.
    for (const char c : header) sum += static_cast<unsigned char>(c);
    // Six octal digits and a NUL take seven bytes; the eighth keeps its space from the memset,
    // which is the customary form of this field.
    std::snprintf(header + 148, 8, "%06o", sum);
    tar.append(header, sizeof header);
    if (entry.type == '0') {
      tar += entry.content;
      // The outer modulo handles content that already fills its blocks: 14 bytes need 498 zeros,
      // while 512 bytes or none need 0 rather than another 512.
      tar.append((512 - entry.content.size() % 512) % 512, '\0');
    }
  }
  // Two zero blocks mark the end of a tar archive.
  tar.append(1024, '\0');
  // compressBound reckons with the smaller zlib wrapper, so some room is added for the gzip header
  // and trailer. The output has to fit at once, because deflate is called a single time.
  uLongf size = compressBound(tar.size()) + 64;
  std::string out(size, '\0');
  z_stream stream{};
  // 15 is the largest window, and adding 16 asks zlib for a gzip wrapper instead of its own.
  deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(tar.data());
  stream.avail_in = static_cast<uInt>(tar.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case; without the cut, trailing zeros would become part of
  // the package and of what is signed.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The smallest set of files that installs: the marker and the program under the name the fixture
// configures. "share" has no directory entry of its own, so unpacking must create it from the path
// of notes.txt. The version appears in each file's content, which lets a test see which release it
// is looking at.
std::vector<TarEntry> release_files(const std::string& version) {
  return {{"./", "", false, '5'},
          {"./.ombry-install", "Ombry " + version + "\n"},
          {"./ombry-desktop", "#!/bin/sh\necho " + version + "\n", true},
          {"./share/notes.txt", "release " + version + "\n"}};
}

// The signature file, already base64 in two of its lines, is encoded once more as a whole so that
// its line breaks survive in one JSON string. The result describes just the archive form; tests
// add "packages" themselves.
std::string manifest_json(const std::string& version, const std::string& url, const std::string& signature_file) {
  return nlohmann::json{{"version", version},
                        {"date", "2026-12-16T00:00:00Z"},
                        {"notes", "Fixes"},
                        {"url", url},
                        {"signature", base64(signature_file)}}
      .dump();
}

// Every file under a directory with its content, to show that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // Directories are entries too, so even an empty one left behind makes two snapshots differ.
  // Modes are not recorded; a test that cares about them has to look separately.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    files[relative] = entry.is_regular_file() ? read_file(entry.path()) : std::string("<dir>");
  }
  return files;
}

// Parts compare as numbers, so 0.1.100 is above 0.1.90 although it sorts lower as text. Missing
// parts count as zero, a leading "v" is ignored, and a pre-release comes before its release.
TEST(UpdaterVersions, OrdersVersionTexts) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  } cases[] = {
      {"0.2.0", "0.1.90", std::strong_ordering::greater},
      {"0.1.90", "0.1.90", std::strong_ordering::equal},
      {"0.1.89", "0.1.90", std::strong_ordering::less},
      {"0.1.100", "0.1.90", std::strong_ordering::greater},
      {"1.0", "1.0.0", std::strong_ordering::equal},
      {"v0.2.0", "0.2.0", std::strong_ordering::equal},
      {"0.2.0-beta.1", "0.2.0", std::strong_ordering::less},
      {"0.2.0-beta.2", "0.2.0-beta.1", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    const auto order = compare_versions(c.a, c.b);
    // The result is empty for unreadable versions, so it must be checked before it is dereferenced
    // on the next line.
    ASSERT_TRUE(order.has_value()) << c.a << " vs " << c.b;
    EXPECT_EQ(*order, c.expected) << c.a << " vs " << c.b;
  }
  // An empty text, an empty part, a letter in place of a number, a missing first number and a dash
  // with nothing after it are refused rather than read as zero.
  for (const char* bad : {"", "1..2", "1.x", "-1", "1.2-"}) EXPECT_FALSE(compare_versions(bad, "1.0")) << bad;
}

TEST(UpdaterMinisign, AcceptsGoodSignaturesAndRefusesAnyChange) {
  const TestKey key;
  // Has its own random id, so its signatures fail as coming from another key and not as damaged
  // ones.
  const TestKey other;
  const auto public_key = parse_public_key(key.pubkey_setting());
  ASSERT_TRUE(public_key.has_value()) << public_key.error();
  const std::string message = "package bytes";
  EXPECT_TRUE(verify_signature(*public_key, key.sign(message, true), bytes_of(message)));
  EXPECT_TRUE(verify_signature(*public_key, key.sign(message, false), bytes_of(message)));

  // The replacement has the same twelve characters but for one, and leaves both signatures alone.
  // The package signature still fits, so the refusal must come from the signature over the
  // comment.
  std::string forged_comment = key.sign(message);
  forged_comment.replace(forged_comment.find("test release"), 12, "test relea5e");
  // Each case names the message it expects, so a signature refused for the wrong reason fails the
  // test as well.
  struct Case {
    const char* name;
    std::string signature;
    std::string message;
    const char* error;
  } cases[] = {
      {"other bytes", key.sign(message), "package bytez", "does not match the package"},
      {"legacy, other bytes", key.sign(message, false), "package bytez", "does not match the package"},
      {"other key", other.sign(message), message, "made with another key"},
      {"changed trusted comment", forged_comment, message, "trusted comment does not verify"},
      {"not a signature", "hello", message, "not a minisign signature"},
  };
  for (const Case& c : cases) {
    const auto verified = verify_signature(*public_key, c.signature, bytes_of(c.message));
    ASSERT_FALSE(verified.has_value()) << c.name;
    EXPECT_NE(verified.error().find(c.error), std::string::npos) << c.name << ": " << verified.error();
  }
  // The trusted comment alone, without the signed bytes.
  EXPECT_EQ(verified_trusted_comment(*public_key, key.sign(message)).value_or("refused"), "test release");
  // This path sees no package bytes, so the comment has to be refused on the strength of its own
  // signature and the key.
  EXPECT_FALSE(verified_trusted_comment(*public_key, forged_comment));
  EXPECT_FALSE(verified_trusted_comment(*public_key, other.sign(message)));
  EXPECT_FALSE(parse_public_key(""));
  // The outer base64 is valid and there are two lines, so the refusal comes from the second line
  // not being a key.
  EXPECT_FALSE(parse_public_key(base64("untrusted comment: x\nnot-a-key\n")));
}

// The comment must begin with exactly "ombry", one space and a readable version; what follows the
// next space is ignored. Case counts, "ombryx" is another word, and with two spaces the version
// would be empty.
TEST(UpdaterManifest, ReadsTheVersionOfTheTrustedComment) {
  struct Case {
    const char* comment;
    const char* version;  // null: names no version
  } cases[] = {
      {"ombry 0.2.0 2026-12-16T00:00:00Z", "0.2.0"},
      {"ombry 0.2.0-beta.1", "0.2.0-beta.1"},
      {"timestamp:1765843200\tfile:p.tar.gz", nullptr},
      {"ombry", nullptr},
      {"ombry  0.2.0", nullptr},
      {"ombry x.y 2026", nullptr},
      {"ombryx 0.2.0", nullptr},
      {"Ombry 0.2.0", nullptr},
  };
  for (const Case& c : cases) {
    const auto version = version_in_trusted_comment(c.comment);
    // Cases with a null version must give an error rather than an empty version, which could be
    // mistaken for one that was read.
    if (c.version) {
      ASSERT_TRUE(version.has_value()) << c.comment << ": " << version.error();
      EXPECT_EQ(*version, c.version);
    } else {
      EXPECT_FALSE(version.has_value()) << c.comment;
    }
  }
}

TEST(UpdaterManifest, ReadsTheFeedFormatAndRefusesMalformedOnes) {
  // manifest_json encodes the signature and the parser decodes it, so the plain "sig text" is
  // expected back below.
  const auto good = parse_release_manifest(manifest_json("0.2.0", "https://example.test/p.tar.gz", "sig text"));
  ASSERT_TRUE(good.has_value()) << good.error();
  EXPECT_EQ(good->version, "0.2.0");
  EXPECT_EQ(good->archive.signature, "sig text");
  EXPECT_EQ(good->notes, "Fixes");
  // Compares addresses: package_for points into the manifest, so the pointer is good only as long
  // as the manifest lives.
  EXPECT_EQ(good->package_for(InstallForm::archive), &good->archive);
  EXPECT_EQ(good->package_for(InstallForm::deb), nullptr);

  // Each form's package; forms this copy does not know are left alone.
  auto both = nlohmann::json::parse(manifest_json("0.2.0", "https://example.test/p.tar.gz", "sig text"));
  // The "rpm" entry has a number for its URL. The same mistake under "deb" would refuse the
  // manifest, so accepting this one shows that unknown forms are not looked into.
  both["packages"] = {{"deb", {{"url", "https://example.test/p.deb"}, {"signature", base64("deb sig")}}},
                      {"rpm", {{"url", 1}}}};
  const auto with_deb = parse_release_manifest(both.dump());
  ASSERT_TRUE(with_deb.has_value()) << with_deb.error();
  // Must hold before the next lines reach through `deb`, which is empty when a release has no such
  // package.
  ASSERT_NE(with_deb->package_for(InstallForm::deb), nullptr);
  EXPECT_EQ(with_deb->deb->url, "https://example.test/p.deb");
  EXPECT_EQ(with_deb->deb->signature, "deb sig");

  // After the first two texts, which are not JSON objects, each has a single fault, so no other
  // check can hide the one meant. The last four show that a malformed "packages" part refuses the
  // whole manifest even though its archive part is sound.
  const char* bad[] = {
      "not json",
      "[1]",
      R"({"url":"https://x/p","signature":"c2ln"})",
      R"({"version":"0.2","signature":"c2ln"})",
      R"({"version":"abc","url":"https://x/p","signature":"c2ln"})",
      R"({"version":"0.2","url":"file:///etc/passwd","signature":"c2ln"})",
      R"({"version":"0.2","url":"https://x/p","signature":"%%%"})",
      R"({"version":2,"url":"https://x/p","signature":"c2ln"})",
      R"({"version":"0.2","url":"https://x/p","signature":"c2ln","packages":[1]})",
      R"({"version":"0.2","url":"https://x/p","signature":"c2ln","packages":{"deb":{"signature":"c2ln"}}})",
      R"({"version":"0.2","url":"https://x/p","signature":"c2ln","packages":{"deb":{"url":"file:///x.deb","signature":"c2ln"}}})",
      R"({"version":"0.2","url":"https://x/p","signature":"c2ln","packages":{"deb":{"url":"https://x/d","signature":"%%"}}})",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_release_manifest(text).has_value()) << text;
}

// Gives every test an installation of 0.1.90 under opt/ombry, a signing key and a feed server of
// its own. The temporary directory is redirected to a sibling of opt, so that both places where an
// update could leave something behind can be inspected. Tests first serve a release, then make an
// Updater, which reads the feed when asked.
class UpdaterInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = temp_.path() / "opt" / "ombry";
    // Without the marker the updater refuses to install at all, so the fixture needs it even where
    // a test does not mention it.
    write_file(app_ / kInstallMarker, "Ombry 0.1.90\n");
    write_file(app_ / "ombry-desktop", "old program", fs::perms::owner_all);
    // A file that release_files does not contain: if it is still there after an update, new files
    // were merged into the old ones instead of replacing them.
    write_file(app_ / "share" / "old.txt", "old data");
    fs::create_directories(temp_.path() / "tmp");
    ::setenv("TMPDIR", (temp_.path() / "tmp").c_str(), 1);
  }
  // The variable belongs to the whole process and would otherwise name a directory that is deleted
  // with this fixture.
  void TearDown() override { ::unsetenv("TMPDIR"); }

  // Serves a release whose package is signed by `signer` (the trusted key unless told) with the
  // trusted comment that scripts/package writes, naming `signed_version` (the manifest's unless told).
  void serve_release(const std::string& version, const std::string& package, const TestKey* signer = nullptr,
                     std::optional<std::size_t> cut_after = std::nullopt,
                     std::optional<std::string> signed_version = {}) {
    // The version goes into the signed comment separately from the manifest's, which nobody signs.
    // Giving them different values imitates a feed that offers an old signed package as a new one.
    const std::string comment = "ombry " + signed_version.value_or(version) + " 2026-12-16T00:00:00Z";
    const std::string signature = (signer ? *signer : key_).sign(package, true, comment);
    // Tests that spoil a release call this helper first and then put another answer under the same
    // path, relying on the later one to count.
    feed_.put("/p.tar.gz", {.body = package, .cut_after = cut_after});
    feed_.put("/latest.json", {.body = manifest_json(version, feed_.url("/p.tar.gz"), signature)});
  }

  // Names no install form, so these updaters take the default, the archive. The current version
  // equals the marker's, and a release must be above it to count as an update.
  Updater make_updater(const std::string& pubkey) {
    return Updater({.endpoint = feed_.url("/latest.json"), .pubkey = pubkey, .current_version = "0.1.90"},
                   {.install_dir = app_, .executable = "ombry-desktop"});
  }

  // A release of both forms: the archive as before and `deb` signed by `signer` for `signed_version`.
  void serve_deb_release(const std::string& version, const std::string& deb, const TestKey* signer = nullptr,
                         std::optional<std::string> signed_version = {}) {
    // One comment serves both signatures, so a differing `signed_version` affects the archive as
    // well as the deb.
    const std::string comment = "ombry " + signed_version.value_or(version) + " 2026-12-16T00:00:00Z";
    const std::string archive = make_package(release_files(version));
    feed_.put("/p.tar.gz", {.body = archive});
    feed_.put("/p.deb", {.body = deb});
    auto manifest =
        nlohmann::json::parse(manifest_json(version, feed_.url("/p.tar.gz"), key_.sign(archive, true, comment)));
    // `signer` signs the deb alone while the archive keeps the trusted key. An installation that
    // looked at the wrong package would therefore not report the foreign key.
    manifest["packages"]["deb"] = {{"url", feed_.url("/p.deb")},
                                   {"signature", base64((signer ? *signer : key_).sign(deb, true, comment))}};
    feed_.put("/latest.json", {.body = manifest.dump()});
  }

  // An installation of the package manager's, whose installer is a stand-in that keeps a copy of
  // what it was handed and its arguments, and exits with `status`.
  Updater make_deb_updater(int status = 0) {
    // Has to be written before the Updater is made below, because install_form_of reads the form
    // from this file.
    write_file(app_ / kInstallMarker, "Ombry 0.1.90\nform: deb\n");
    const fs::path installer = temp_.path() / "installer";
    // The script writes its arguments one per line, then copies its second one. It is run with
    // "install" first, so "$2" is the package path. The copy is made before the exit, so it exists
    // even when `status` reports a failure.
    write_file(installer,
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (temp_.path() / "handed.args").string() + "'\ncp \"$2\" '" +
                   (temp_.path() / "handed.deb").string() + "'\nexit " + std::to_string(status) + "\n",
               fs::perms::owner_all);
    return Updater({.endpoint = feed_.url("/latest.json"),
                    .pubkey = key_.pubkey_setting(),
                    .current_version = "0.1.90",
                    .system_installer = {installer.string(), "install"}},
                   {.install_dir = app_, .executable = "ombry-desktop", .form = install_form_of(app_)});
  }

  // Declared first and so destroyed last: the other members go while the directory is still there.
  TempDir temp_;
  fs::path app_;
  TestKey key_;
  UpdateFeedServer feed_;
};

TEST_F(UpdaterInstallTest, InstallsAVerifiedReleaseInPlaceOfTheOldFiles) {
  serve_release("0.2.0", make_package(release_files("0.2.0")));
  Updater updater = make_updater(key_.pubkey_setting());
  // The result has two layers: the outer one says whether the check worked, the inner one whether
  // it found an update. Both are asserted before the version is read.
  const auto found = updater.check();
  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "0.2.0");

  const auto installed = updater.download_and_install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  // Comparing the whole tree also proves absence: share/old.txt is gone, while "share" was made
  // without an entry of its own in the package.
  EXPECT_EQ(snapshot(app_), (std::map<std::string, std::string>{{".ombry-install", "Ombry 0.2.0\n"},
                                                                {"ombry-desktop", "#!/bin/sh\necho 0.2.0\n"},
                                                                {"share", "<dir>"},
                                                                {"share/notes.txt", "release 0.2.0\n"}}));
  // The executable bit comes from mode 0755 in the tar header; snapshot does not record modes, so
  // it needs this check of its own.
  EXPECT_TRUE(fs::status(app_ / "ombry-desktop").permissions() != fs::perms::none &&
              (fs::status(app_ / "ombry-desktop").permissions() & fs::perms::owner_exec) != fs::perms::none);
  // Neither the staging copy nor the download is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_.parent_path()), fs::directory_iterator()), 1);
  // SetUp pointed TMPDIR here, so a download that was not cleaned up would be found.
  EXPECT_TRUE(fs::is_empty(temp_.path() / "tmp"));
}

// The cases run one after another on the same installation and are compared with one snapshot
// taken at the start, so damage done by any of them shows at once.
TEST_F(UpdaterInstallTest, FailuresLeaveTheInstallationAsItWas) {
  const TestKey stranger;
  const std::string good = make_package(release_files("0.2.0"));
  // Both helpers take the entries by value and return the changed list, so the release they start
  // from can be used again.
  auto without = [](std::vector<TarEntry> entries, const std::string& name) {
    std::erase_if(entries, [&](const TarEntry& e) { return e.name == name; });
    return entries;
  };
  auto with = [](std::vector<TarEntry> entries, TarEntry extra) {
    entries.push_back(std::move(extra));
    return entries;
  };
  struct Case {
    const char* name;
    // Run inside the loop rather than when the table is built, because each case changes what the
    // one feed serves. The lambdas capture by reference and rely on `good` and `stranger` living
    // as long as the table.
    std::function<void()> serve;
    const char* error;
  } cases[] = {
      {"signed by another key", [&] { serve_release("0.2.0", good, &stranger); }, "made with another key"},
      {"package changed after signing",
       [&] {
         serve_release("0.2.0", good);
         // The replacement is itself a well-formed package, so nothing but the signature can give
         // it away.
         feed_.put("/p.tar.gz", {.body = make_package(release_files("6.6.6"))});
       },
       "does not match the package"},
      {"download cut off", [&] { serve_release("0.2.0", good, nullptr, good.size() / 2); }, "failed"},
      {"package missing",
       [&] {
         serve_release("0.2.0", good);
         feed_.put("/p.tar.gz", {.status = 404, .body = "gone"});
       },
       "HTTP 404"},
      {"lower version", [&] { serve_release("0.1.89", good); }, "no update is available"},
      {"same version", [&] { serve_release("0.1.90", good); }, "no update is available"},
      {"manifest not JSON", [&] { feed_.put("/latest.json", {.body = "<html>"}); }, "not JSON"},
      {"manifest without signature",
       [&] { feed_.put("/latest.json", {.body = R"({"version":"0.2.0","url":"http://127.0.0.1:1/p"})"}); },
       "no \"signature\""},
      {"package escaping the installation",
       [&] {
         // Validly signed, so that the refusal has to come from unpacking: a good signature does
         // not excuse a path that leads out of the target directory.
         serve_release("0.2.0", make_package(with(release_files("0.2.0"), {"./../escaped.txt", "x"})));
       },
       "unsafe path"},
      {"package with a link",
       [&] {
         // Type '2' is a symbolic link, through which later entries could be written elsewhere.
         serve_release("0.2.0", make_package(with(release_files("0.2.0"), {"./lib", "", false, '2'})));
       },
       "not a file or directory"},
      {"package without the program",
       [&] { serve_release("0.2.0", make_package(without(release_files("0.2.0"), "./ombry-desktop"))); },
       "does not hold the program"},
      {"package without the marker",
       [&] { serve_release("0.2.0", make_package(without(release_files("0.2.0"), "./.ombry-install"))); },
       "not an installation"},
      {"package not an archive", [&] { serve_release("0.2.0", "plain bytes, validly signed"); }, "update package"},
      // An older release, genuinely signed, offered under a newer manifest version.
      {"signed version older than the manifest's",
       [&] { serve_release("0.2.0", make_package(release_files("0.1.80")), nullptr, std::nullopt, "0.1.80"); },
       "update signature is for version 0.1.80, not the manifest's 0.2.0"},
      {"signed version newer than the manifest's",
       [&] { serve_release("0.2.0", good, nullptr, std::nullopt, "0.3.0"); },
       "update signature is for version 0.3.0, not the manifest's 0.2.0"},
      {"trusted comment without a version",
       [&] {
         // Signed with the default comment "test release": the signatures are good, but nothing
         // signed says which version this is, and that alone must stop the update.
         feed_.put("/p.tar.gz", {.body = good});
         feed_.put("/latest.json", {.body = manifest_json("0.2.0", feed_.url("/p.tar.gz"), key_.sign(good))});
       },
       "trusted comment names no version: test release"},
  };
  // Taken of the parent directory, not just the installation, so that a staging copy or an escaped
  // file beside it counts as a change.
  const auto before = snapshot(temp_.path() / "opt");
  for (const Case& c : cases) {
    c.serve();
    // A new Updater for each case keeps a release found earlier from being reused. Nothing calls
    // check() first, so download_and_install has to read the feed itself.
    Updater updater = make_updater(key_.pubkey_setting());
    const auto installed = updater.download_and_install();
    ASSERT_FALSE(installed.has_value()) << c.name;
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << c.name << ": " << installed.error();
    EXPECT_EQ(snapshot(temp_.path() / "opt"), before) << c.name;
    EXPECT_TRUE(fs::is_empty(temp_.path() / "tmp")) << c.name;
    EXPECT_FALSE(fs::exists(temp_.path() / "opt" / "escaped.txt")) << c.name;
  }
}

TEST_F(UpdaterInstallTest, CheckReportsASignedVersionThatIsNotTheManifestsAndKeepsNothingToInstall) {
  // The package really is an older release with a valid signature for 0.1.80; just the unsigned
  // manifest calls it 0.2.0. The mismatch is reported by check(), before any installation is asked
  // for.
  serve_release("0.2.0", make_package(release_files("0.1.80")), nullptr, std::nullopt, "0.1.80");
  Updater updater = make_updater(key_.pubkey_setting());
  const auto found = updater.check();
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), "update signature is for version 0.1.80, not the manifest's 0.2.0");

  // A good release first, then the feed turns to the downgrade: the second check forgets the first.
  serve_release("0.2.0", make_package(release_files("0.2.0")));
  // This must succeed, or the updater would have nothing to forget and the rest of the test would
  // prove nothing.
  ASSERT_TRUE(updater.check().value().has_value());
  serve_release("0.2.0", make_package(release_files("0.1.80")), nullptr, std::nullopt, "0.1.80");
  const auto before = snapshot(temp_.path() / "opt");
  EXPECT_FALSE(updater.check().has_value());
  const auto installed = updater.download_and_install();
  ASSERT_FALSE(installed.has_value());
  // The exact text matters: a release kept from the first check would have been tried against the
  // changed package bytes and failed with another message. This one shows that the feed was judged
  // afresh.
  EXPECT_EQ(installed.error(), "update signature is for version 0.1.80, not the manifest's 0.2.0");
  EXPECT_EQ(snapshot(temp_.path() / "opt"), before);
}

TEST_F(UpdaterInstallTest, LowerVersionIsNoUpdateAndMissingKeyOrMarkerInstallsNothing) {
  serve_release("0.1.89", make_package(release_files("0.1.89")));
  // A lower version is an ordinary answer from check(), a success holding nothing, whereas
  // download_and_install reports the same situation as an error.
  const auto lower = make_updater(key_.pubkey_setting()).check();
  ASSERT_TRUE(lower.has_value()) << lower.error();
  EXPECT_FALSE(lower->has_value());

  serve_release("0.2.0", make_package(release_files("0.2.0")));
  const auto before = snapshot(temp_.path() / "opt");
  // The release itself is good, so the empty key is the sole reason to refuse. Without a key there
  // is nothing to verify against, and installing unverified is not a fallback.
  const auto no_key = make_updater("").download_and_install();
  ASSERT_FALSE(no_key.has_value());
  EXPECT_EQ(no_key.error(), "no update public key is configured");

  // Turns the directory into one that was not installed from a package, such as a build tree,
  // which an update must not replace.
  fs::remove(app_ / kInstallMarker);
  const auto not_installed = make_updater(key_.pubkey_setting()).download_and_install();
  ASSERT_FALSE(not_installed.has_value());
  EXPECT_NE(not_installed.error().find("not installed from a package"), std::string::npos) << not_installed.error();
  // The test itself removed the marker, so the expected state is the earlier snapshot without that
  // one entry; its key is relative to opt.
  auto expected = before;
  expected.erase(std::string("ombry/") + kInstallMarker);
  EXPECT_EQ(snapshot(temp_.path() / "opt"), expected);
}

TEST_F(UpdaterInstallTest, PackageManagedInstallationHandsOnlyAVerifiedDebToTheSystemInstaller) {
  const std::string deb = "!<arch>\ndebian-binary   0.2.0 package bytes";
  serve_deb_release("0.2.0", deb);
  Updater updater = make_deb_updater();
  // Taken after make_deb_updater, which rewrites the marker; an earlier snapshot would differ for
  // that reason alone.
  const auto before = snapshot(app_);
  const auto found = updater.check();
  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_TRUE(found->has_value());
  const auto installed = updater.download_and_install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(installed->version, "0.2.0");
  // The installer got the verified bytes under a .deb name; the files are the package manager's to change.
  EXPECT_EQ(read_file(temp_.path() / "handed.deb"), deb);
  // The recorded text has the form "install\n<path>.deb\n". Its middle is left open because the
  // download's name is the updater's choice.
  const std::string args = read_file(temp_.path() / "handed.args");
  EXPECT_TRUE(args.starts_with("install\n")) << args;
  EXPECT_TRUE(args.ends_with(".deb\n")) << args;
  EXPECT_EQ(snapshot(app_), before);
  // The download may go only once the installer has finished with it; the copy compared above
  // shows that it was still there in time.
  EXPECT_TRUE(fs::is_empty(temp_.path() / "tmp"));
}

TEST_F(UpdaterInstallTest, PackageManagedInstallationRefusesWhatIsNotAVerifiedNewerDeb) {
  const TestKey stranger;
  const std::string deb = "!<arch>\n0.2.0 package bytes";
  struct Case {
    const char* name;
    std::function<void()> serve;
    const char* error;
    // Last and defaulted, so the refusal cases can leave it out. A value other than 0 also marks
    // the cases in which the installer is expected to have run.
    int installer_status = 0;
  } cases[] = {
      {"signed by another key", [&] { serve_deb_release("0.2.0", deb, &stranger); }, "made with another key"},
      {"changed after signing",
       [&] {
         serve_deb_release("0.2.0", deb);
         feed_.put("/p.deb", {.body = "!<arch>\n6.6.6 other bytes"});
       },
       "does not match the package"},
      {"older signed version", [&] { serve_deb_release("0.2.0", deb, nullptr, "0.1.80"); },
       "update signature is for version 0.1.80, not the manifest's 0.2.0"},
      {"older release", [&] { serve_deb_release("0.1.80", deb); }, "no update is available"},
      {"no deb in the release", [&] { serve_release("0.2.0", make_package(release_files("0.2.0"))); },
       "release 0.2.0 has no deb package for this installation"},
      {"authorisation dismissed", [&] { serve_deb_release("0.2.0", deb); }, "authorisation was dismissed", 126},
      {"installer failed", [&] { serve_deb_release("0.2.0", deb); }, "package installer failed (exit status 100)", 100},
  };
  for (const Case& c : cases) {
    c.serve();
    // Clears the copy of the case before, whose presence would otherwise be taken for this case's.
    // Removing a file that is not there is no error.
    fs::remove(temp_.path() / "handed.deb");
    Updater updater = make_deb_updater(c.installer_status);
    // Taken anew each time, after the marker has been rewritten for this case.
    const auto before = snapshot(app_);
    const auto installed = updater.download_and_install();
    ASSERT_FALSE(installed.has_value()) << c.name;
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << c.name << ": " << installed.error();
    // Nothing unverified reaches the installer; a failing installer leaves the files as they were.
    EXPECT_EQ(fs::exists(temp_.path() / "handed.deb"), c.installer_status != 0) << c.name;
    EXPECT_EQ(snapshot(app_), before) << c.name;
    EXPECT_TRUE(fs::is_empty(temp_.path() / "tmp")) << c.name;
  }
}

// The form line has to say exactly "deb": "debian" is not accepted as a longer spelling. An
// unknown form, a missing line and a missing marker fall back to the archive.
TEST(UpdaterInstallForm, MarkerNamesTheForm) {
  TempDir temp;
  struct Case {
    const char* marker;  // null: no marker
    InstallForm form;
  } cases[] = {
      {nullptr, InstallForm::archive},
      {"Ombry 0.1.90\n", InstallForm::archive},
      {"Ombry 0.1.90\nform: deb\n", InstallForm::deb},
      {"Ombry 0.1.90\nform: debian\n", InstallForm::archive},
  };
  for (const Case& c : cases) {
    // Makes the null case really start without a marker, wherever it stands in the table.
    fs::remove(temp.path() / kInstallMarker);
    if (c.marker) write_file(temp.path() / kInstallMarker, c.marker);
    EXPECT_EQ(install_form_of(temp.path()), c.form) << (c.marker ? c.marker : "(none)");
  }
}

TEST(UpdaterSystemInstaller, SettingIsSplitIntoWordsAndAMissingProgramIsAnError) {
  // The double space must not yield an empty word, which the program would receive as an empty
  // argument. A setting of blanks alone gives no words, the same as no installer.
  EXPECT_EQ(command_words("pkexec /usr/bin/apt-get  install --yes"),
            (std::vector<std::string>{"pkexec", "/usr/bin/apt-get", "install", "--yes"}));
  EXPECT_TRUE(command_words("   ").empty());
  const auto none = run_system_installer({}, "/tmp/x.deb");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "no system package installer is configured");
  // The package path need not exist, because the program already fails to start. The message names
  // the program, so that a wrong setting can be recognised.
  const auto missing = run_system_installer({"/nonexistent/installer"}, "/tmp/x.deb");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("cannot start the package installer /nonexistent/installer"), std::string::npos)
      << missing.error();
}

// The real tools end to end: scripts/package signs with minisign, an installed copy of the
// update host finds the release at the feed, installs it and starts the new program.
TEST(UpdaterRestart, PackagedReleaseIsInstalledAndTheNewVersionStarts) {
  // The shell's own lookup decides, so the test is skipped where the tool is absent instead of
  // failing in the key generation below.
  if (std::system("command -v minisign >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "minisign is not installed (scripts/setup)";
  TempDir temp;
  UpdateFeedServer feed;
  const fs::path keys = temp.path() / "keys";
  fs::create_directories(keys);
  // -W makes a key without a password; otherwise minisign would wait for one to be typed.
  const std::string keygen =
      "minisign -G -W -p '" + (keys / "test.pub").string() + "' -s '" + (keys / "test.key").string() + "' >/dev/null";
  ASSERT_EQ(std::system(keygen.c_str()), 0);
  const fs::path new_program = temp.path() / "new-program";
  // The new program proves that it ran by writing its version and arguments to the file named in
  // the environment. The variable has to pass from the shell through the old program to the new
  // one.
  write_file(new_program, "#!/bin/sh\necho \"0.2.0 $*\" > \"$OMBRY_TEST_MARK\"\n", fs::perms::owner_all);
  const fs::path out = temp.path() / "out";
  // The script is told the feed's base address, because the manifest it writes must point to the
  // package where this server offers it.
  const std::string package = std::string("'") + OMBRY_PACKAGE_SCRIPT + "' --key '" + (keys / "test.key").string() +
                              "' --version 0.2.0 --program '" + new_program.string() + "' --url-base '" + feed.url("") +
                              "' --out '" + out.string() + "' >/dev/null";
  ASSERT_EQ(std::system(package.c_str()), 0);
  for (const auto& entry : fs::directory_iterator(out)) {
    // The extension of a .tar.gz name is just ".gz". The manifest is left out here and served
    // below under its fixed path.
    if (entry.path().extension() == ".gz")
      feed.put("/" + entry.path().filename().string(), {.body = read_file(entry.path())});
  }
  feed.put("/latest.json", {.body = read_file(out / "latest.json")});

  const fs::path app = temp.path() / "installed";
  fs::create_directories(app);
  // The update host takes the place of the installed program, so it replaces its own file while it
  // runs.
  fs::copy_file(OMBRY_UPDATE_HOST_PATH, app / "ombry-desktop");
  write_file(app / kInstallMarker, "Ombry 0.1.90\n");
  const fs::path mark = temp.path() / "started";
  // Gives the same form as TestKey::pubkey_setting: base64 over the whole public-key file.
  const std::string pubkey = base64(read_file(keys / "test.pub"));
  const std::string run = "OMBRY_TEST_MARK='" + mark.string() + "' '" + (app / "ombry-desktop").string() +
                          "' --feed '" + feed.url("/latest.json") + "' --pubkey '" + pubkey + "' --current 0.1.90";
  const int status = std::system(run.c_str());
  // The exit status has meaning only if the process ended by itself and not by a signal, so this
  // is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Read as soon as the command returns, so the new program must have done its work by then. The
  // argument tells it which version it replaces.
  EXPECT_EQ(read_file(mark), "0.2.0 --restarted-from 0.1.90\n");
  EXPECT_EQ(read_file(app / kInstallMarker), "Ombry 0.2.0\n");
  // The installation's parent is the temp directory itself, so a staging copy left beside it would
  // be a sixth entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()),
            5);  // keys, new-program, out, installed, started
}

}  // namespace
}  // namespace ombry::shell::updater
