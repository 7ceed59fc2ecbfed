// Runs the built olma-pack as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/package_cipher.h"
#include "core/package_file.h"
#include "core/package_header.h"
#include "core/settings.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Wraps text in single quotes for the shell that std::system starts, so spaces and other shell
// characters pass through untouched. An embedded quote ends the quoted run, adds an escaped quote
// and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file through stream iterators; a missing file gives an empty vector, so a run
  // that left no output reads as empty text.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Seeded, so each size and seed always yields the same bytes; each 64-bit draw is cut down to its
// low byte.
Bytes RandomBytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

class PackTool : public ::testing::Test {
 protected:
  // The folder name carries the process id and the test name so that parallel runs and different
  // tests never share files. Anything left from an earlier crash is removed before the folder is
  // recreated.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("olma-pack-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Quotes every argument, sends stdout and stderr to files in the test folder and reads them back
  // after the run. A process that did not exit normally, for example one killed by a signal,
  // reports status -1 so it can never match an expected status.
  Outcome Run(const std::vector<std::string>& args) const {
    std::string command = Quote(OLMA_BUILD_DIR "/olma-pack");
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(Path("stdout").string()) + " 2>" + Quote(Path("stderr").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(Path("stdout")),
            ReadText(Path("stderr"))};
  }

  // Packs the program and returns the package's path.
  fs::path Pack(const Bytes& program, const std::string& salt = "0102030405060708",
                const std::string& name = "Data.dat") {
    WriteBytes(Path("program"), program);
    std::vector<std::string> args = {"create", "--product", "OLMA", "--version", "5.0.4435"};
    // An empty salt leaves out --salt, so the tool picks its own; the default salt is the byte
    // sequence 1 to 8 that the layout test rebuilds as PackageSalt.
    if (!salt.empty()) args.insert(args.end(), {"--salt", salt});
    args.insert(args.end(), {Path("program").string(), Path(name).string()});
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return Path(name);
  }

  fs::path dir_;
};

TEST_F(PackTool, CreateVerifyExtractRoundTrip) {
  // The sizes cover one byte, exactly one full chunk of 996 program bytes, one byte past it (a
  // second chunk holding a single byte) and a partial fourth chunk. Each chunk adds 28 bytes to
  // the program bytes it holds, so 997 bytes give 1024 + 29 = 1053 payload bytes.
  for (std::size_t size : {1, 996, 997, 3 * 996 + 500}) {
    const Bytes program = RandomBytes(size, size);
    const fs::path package = Pack(program);
    const std::int64_t payload = PayloadLength(static_cast<std::int64_t>(size));
    // 85 is the header: a 10-byte identifier, 50 bytes of product, 20 of version, one reserved
    // byte and a four-byte payload length.
    EXPECT_EQ(fs::file_size(package), 85u + payload) << size;

    const Outcome verify = Run({"verify", package.string()});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, "product: OLMA\nversion: 5.0.4435\npayload: " + std::to_string(payload) +
                              " bytes\nprogram: " + std::to_string(size) + " bytes\nvalid\n");

    const Outcome extract = Run({"extract", package.string(), Path("install.exe").string()});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(ReadBytes(Path("install.exe")), program) << size;
    // The extracted program must carry the owner's execute bit, not just the right bytes.
    EXPECT_NE(fs::status(Path("install.exe")).permissions() & fs::perms::owner_exec,
              fs::perms::none);
  }
}

TEST_F(PackTool, PackageLaidOutAsTheLauncherReadsIt) {
  const fs::path package = Pack(RandomBytes(2 * 996 + 1, 1));
  const Bytes bytes = ReadBytes(package);
  // Two full chunks of 1024 bytes and a last one holding 1 program byte plus 28 bytes of overhead.
  ASSERT_EQ(bytes.size(), 85u + 2 * 1024 + 29);

  const std::string_view identifier("OLInst1.0\0", 10);
  EXPECT_TRUE(std::equal(identifier.begin(), identifier.end(), bytes.begin()));
  const std::string product = "OLMA" + std::string(46, '\0');
  EXPECT_TRUE(std::equal(product.begin(), product.end(), bytes.begin() + 10));
  const std::string version = "5.0.4435" + std::string(12, '\0');
  EXPECT_TRUE(std::equal(version.begin(), version.end(), bytes.begin() + 60));
  EXPECT_EQ(bytes[80], 0);
  // Little-endian: 0x081d is 2077, which is 2 * 1024 + 29.
  const Bytes length = {0x1d, 0x08, 0x00, 0x00};  // 2077
  EXPECT_TRUE(std::equal(length.begin(), length.end(), bytes.begin() + 81));

  // Every chunk starts with the salt and its own index, the last one marked as the last.
  const PackageSalt salt = {1, 2, 3, 4, 5, 6, 7, 8};
  for (std::uint32_t index = 0; index < 3; ++index) {
    const CipherNonce nonce = ChunkNonce(salt, index, index == 2);
    EXPECT_TRUE(std::equal(nonce.begin(), nonce.end(), bytes.begin() + 85 + index * 1024))
        << "chunk " << index;
  }
}

TEST_F(PackTool, SaltMakesThePackageReproducible) {
  const Bytes program = RandomBytes(5000, 2);
  const Bytes first = ReadBytes(Pack(program, "a0a1a2a3a4a5a6a7", "first"));
  // Upper- and lower-case hex digits name the same salt, so the packages match byte for byte;
  // changing the last digit changes the whole package.
  EXPECT_EQ(ReadBytes(Pack(program, "A0A1A2A3A4A5A6A7", "again")), first);
  EXPECT_NE(ReadBytes(Pack(program, "a0a1a2a3a4a5a6a8", "other")), first);
  // Without --salt the tool picks a different salt each time, so two packages of the same program
  // differ.
  EXPECT_NE(ReadBytes(Pack(program, "", "random1")), ReadBytes(Pack(program, "", "random2")));
}

TEST_F(PackTool, PayloadShowsNoPlainProgramBytes) {
  std::string text;
  while (text.size() < 20000) text += "MZ This program cannot be run from the medium. OLMA setup. ";
  const Bytes program(text.begin(), text.end());
  const Bytes package = ReadBytes(Pack(program));

  // No run of eight program bytes appears anywhere in the payload.
  std::set<std::string> windows;
  for (std::size_t i = 0; i + 8 <= text.size(); ++i) windows.insert(text.substr(i, 8));
  const std::string payload(package.begin() + 85, package.end());
  for (std::size_t i = 0; i + 8 <= payload.size(); ++i) {
    ASSERT_FALSE(windows.contains(payload.substr(i, 8))) << "at payload offset " << i;
  }
}

// What the launcher makes of a package: "refused" by the check that opens every pass,
// "unpacked" when the whole program came out, or the trace line that says why install.exe was
// left empty.
std::string LauncherVerdict(const Bytes& bytes) {
  testing::TestLauncher t;
  t.medium.Write("Data.dat", std::string(bytes.begin(), bytes.end()));
  InitSettings(t.launcher);
  ValidateDescriptor(t.launcher);
  // Runs the same validation the launcher starts with; a descriptor it rejects never reaches
  // unpacking.
  if (!DescriptorIsValid(t.launcher)) return "refused";
  const std::string target = t.machine / "install.exe";
  UnpackSetupProgram(t.launcher, target, t.medium / "Data.dat");
  if (!testing::ReadFileBytes(target).empty()) return "unpacked";
  for (const std::string& line : t.trace()) {
    // The trace line ends with the target path; the verdict is the part before the first comma,
    // such as "install.dat is damaged at byte 85".
    if (line.ends_with(", " + target + " left empty")) return line.substr(0, line.find(','));
  }
  return "empty without a reason";
}

// The same bytes under a header that announces the given payload length.
void PatchLength(Bytes& bytes, std::uint32_t length) {
  // Writes the four length bytes at offsets 81 to 84 least significant first, as the header stores
  // them.
  for (int i = 0; i < 4; ++i) bytes[81 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

// A package of `chunks` full chunks, sealed with the header it carries, whose last chunk is
// not marked as the last: what a package cut at a chunk boundary with its header made to fit
// would look like.
Bytes UnmarkedCutPackage(std::uint32_t chunks) {
  PackageHeader header;
  header.identifier = std::string(kPackageIdentifier);
  header.product = "OLMA";
  header.version = "5.0.4435";
  // The announced length matches the chunks exactly, so only the missing last-chunk mark can give
  // the package away.
  header.payload_length = static_cast<std::int32_t>(chunks * kChunkSize);
  const HeaderBytes header_bytes = *WritePackageHeader(header);
  Bytes bytes(header_bytes.begin(), header_bytes.end());
  const Bytes program = RandomBytes(chunks * kChunkPlainSize, 6);
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::uint32_t index = 0; index < chunks; ++index) {
    const auto plain = std::span(program).subspan(index * kChunkPlainSize, kChunkPlainSize);
    // The header bytes go into the sealing of every chunk, so a header changed after packing makes
    // the chunks fail their check. Every chunk here is sealed with the mark saying it is not the
    // last.
    Encipher(plain, PackagingKey(), ChunkNonce({1, 2, 3, 4, 5, 6, 7, 8}, index, false),
             header_bytes, chunk);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  return bytes;
}

// One table of damage, each row run through olma-pack verify, olma-pack extract and the
// launcher's own check and unpacking: none of them may let a program out.
TEST_F(PackTool, DamageIsCaughtByVerifyExtractAndTheLauncher) {
  // Three full chunks and a last one of 128 bytes: 3285 bytes in all.
  const Bytes good = ReadBytes(Pack(RandomBytes(3 * 996 + 100, 3)));
  // 3 * 996 + 100 program bytes make three full chunks of 1024 and a last one of 100 + 28 = 128
  // bytes.
  ASSERT_EQ(good.size(), 85u + 3 * 1024 + 128);
  ASSERT_EQ(LauncherVerdict(good), "unpacked");
  // The default bit 0x04 changes a byte without making a zero byte read as a printable one or the
  // reverse.
  auto flip = [](std::size_t at, std::uint8_t bit = 0x04) {
    return [at, bit](Bytes& bytes) { bytes[at] ^= bit; };
  };
  auto text = [](std::size_t at, std::string_view replacement) {
    return [at, replacement](Bytes& bytes) {
      std::copy(replacement.begin(), replacement.end(), bytes.begin() + at);
    };
  };
  auto swap_chunks = [](std::size_t a, std::size_t b) {
    return [a, b](Bytes& bytes) {
      // Swaps two whole chunks in place; every chunk stays intact but sits at another index.
      std::swap_ranges(bytes.begin() + 85 + a * 1024, bytes.begin() + 85 + (a + 1) * 1024,
                       bytes.begin() + 85 + b * 1024);
    };
  };
  // The launcher reports damage to the first chunk at byte 85, the end of the header, so many rows
  // share this verdict.
  const std::string at_85 = "install.dat is damaged at byte 85";
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* says;  // by verify and extract
    std::string launcher;
  } cases[] = {
      // One bit flipped in every region of the header and of the first, a middle and the
      // last chunk.
      {"identifier", flip(0), "identifier", "refused"},
      // A blank after the identifier still reads "OLInst1.0": only the tags see it.
      {"identifier's padding", flip(9, 0x20), "chunk 0 at offset 85 is damaged", at_85},
      {"product text", flip(10), "chunk 0 at offset 85 is damaged", at_85},
      {"product text's padding", flip(59, 0x01), "chunk 0 at offset 85 is damaged", at_85},
      {"version text", flip(60), "chunk 0 at offset 85 is damaged", at_85},
      {"version text's padding", flip(79, 0x80), "chunk 0 at offset 85 is damaged", at_85},
      {"reserved byte", flip(80, 0x01), "chunk 0 at offset 85 is damaged", at_85},
      {"payload length", flip(81), "announces", "refused"},
      {"payload length's sign", flip(84, 0x80), "announces", "refused"},
      {"first nonce byte", flip(85), "chunk 0 at offset 85 is damaged", at_85},
      {"first chunk's index", flip(85 + 8, 0x01), "chunk 0 at offset 85 is damaged", at_85},
      {"byte in chunk 0", flip(85 + 300), "chunk 0 at offset 85 is damaged", at_85},
      {"chunk 0's tag", flip(85 + 1023), "chunk 0 at offset 85 is damaged", at_85},
      {"chunk 1's nonce", flip(85 + 1024 + 3), "chunk 1 at offset 1109 is damaged",
       "install.dat is damaged at byte 1109"},
      {"byte in chunk 1", flip(85 + 1024 + 500), "chunk 1 at offset 1109 is damaged",
       "install.dat is damaged at byte 1109"},
      {"chunk 2's tag", flip(85 + 2048 + 1010), "chunk 2 at offset 2133 is damaged",
       "install.dat is damaged at byte 2133"},
      {"last chunk's mark", flip(85 + 3072 + 11, 0x80), "chunk 3 at offset 3157 is damaged",
       "install.dat is damaged at byte 3157"},
      {"byte in the last chunk", flip(85 + 3072 + 40), "chunk 3 at offset 3157 is damaged",
       "install.dat is damaged at byte 3157"},
      {"last tag byte", [](Bytes& b) { b.back() ^= 0x80; }, "chunk 3 at offset 3157 is damaged",
       "install.dat is damaged at byte 3157"},
      // Another header text.
      {"another product text", text(10, "OLMB Demo"), "chunk 0 at offset 85 is damaged", at_85},
      {"another version text", text(60, "5.0.4436"), "chunk 0 at offset 85 is damaged", at_85},
      {"a reserved byte set", [](Bytes& b) { b[80] = 1; }, "chunk 0 at offset 85 is damaged",
       at_85},
      // Cut or moved chunks.
      {"last chunk dropped, length patched",
       [](Bytes& b) {
         // Shortening the package changes the announced length, so the header sealed into chunk 0
         // no longer matches and chunk 0 fails first.
         b.resize(85 + 3 * 1024);
         PatchLength(b, 3 * 1024);
       },
       "chunk 0 at offset 85 is damaged", at_85},
      {"last two chunks dropped, length patched",
       [](Bytes& b) {
         b.resize(85 + 2 * 1024);
         PatchLength(b, 2 * 1024);
       },
       "chunk 0 at offset 85 is damaged", at_85},
      {"cut with a header made to fit, no chunk marked last",
       [](Bytes& b) { b = UnmarkedCutPackage(3); }, "chunk 2 at offset 2133 is out of place",
       "install.dat is damaged at byte 2133"},
      {"chunks 1 and 2 swapped", swap_chunks(1, 2), "chunk 1 at offset 1109 is out of place",
       "install.dat is damaged at byte 1109"},
      {"chunks 0 and 2 swapped", swap_chunks(0, 2), "chunk 0 at offset 85 is out of place", at_85},
      // Lengths that do not fit the header.
      {"one byte less", [](Bytes& b) { b.pop_back(); }, "announces", "refused"},
      {"one byte more", [](Bytes& b) { b.push_back(0); }, "announces", "refused"},
      {"last chunk dropped", [](Bytes& b) { b.resize(85 + 3 * 1024); }, "announces", "refused"},
      {"header only", [](Bytes& b) { b.resize(85); }, "too short", "refused"},
  };
  // Every row starts from a fresh copy of the good package, so no damage carries over to the next
  // row.
  for (const auto& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    WriteBytes(Path("damaged.dat"), bytes);
    const Outcome verify = Run({"verify", Path("damaged.dat").string()});
    EXPECT_EQ(verify.status, 1) << c.what;
    EXPECT_NE(verify.err.find(c.says), std::string::npos) << c.what << ": " << verify.err;

    // A failed extract leaves what was there before.
    WriteBytes(Path("install.exe"), {'o', 'l', 'd'});
    const Outcome extract =
        Run({"extract", Path("damaged.dat").string(), Path("install.exe").string()});
    EXPECT_EQ(extract.status, 1) << c.what;
    EXPECT_NE(extract.err.find(c.says), std::string::npos) << c.what << ": " << extract.err;
    EXPECT_EQ(ReadText(Path("install.exe")), "old") << c.what;

    EXPECT_EQ(LauncherVerdict(bytes), c.launcher) << c.what;
  }
  // Only program, Data.dat, stdout, stderr, damaged.dat and install.exe may remain; any extra
  // entry is a temporary file that was not cleaned up.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6)
      << "a temporary file was left behind";
}

// Status 64 marks a bad command line and status 1 a bad input file; in either case out.dat must
// not be created.
TEST_F(PackTool, CreateRefusesWhatWouldNotFit) {
  WriteBytes(Path("program"), RandomBytes(100, 4));
  WriteBytes(Path("empty"), {});
  const std::string program = Path("program").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--product", std::string(51, 'p'), "--version", "1", program}, 64, "51 bytes; at most 50"},
      {{"--product", "p", "--version", std::string(21, 'v'), program}, 64, "21 bytes; at most 20"},
      {{"--product", "p", "--version", "1", "--salt", "0102", program}, 64, "16 hex digits"},
      {{"--product", "p", "--version", "1", "--salt", "01020304050607080", program},
       64,
       "16 hex digits"},
      {{"--product", "p", "--version", "1", "--salt", "010203040506070g", program},
       64,
       "16 hex digits"},
      {{"--product", "p", program}, 64, "--version"},
      {{"--product", "p", "--version", "1", Path("empty").string()}, 1, "empty"},
      {{"--product", "p", "--version", "1", Path("missing").string()}, 1, "missing"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(Path("out.dat").string());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, c.status) << c.says;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(Path("out.dat"))) << c.says;
  }
}

TEST_F(PackTool, FullLengthTextsAreKept) {
  WriteBytes(Path("program"), RandomBytes(10, 5));
  // Texts exactly as long as their header fields fill them with no trailing zero byte, and verify
  // must still read them back whole.
  const std::string product(50, 'P'), version(20, 'V');
  ASSERT_EQ(Run({"create", "--product", product, "--version", version, Path("program").string(),
                 Path("Data.dat").string()})
                .status,
            0);
  const Outcome verify = Run({"verify", Path("Data.dat").string()});
  EXPECT_EQ(verify.status, 0);
  EXPECT_NE(verify.out.find("product: " + product + "\n"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("version: " + version + "\n"), std::string::npos) << verify.out;
}

}  // namespace
}  // namespace olma
