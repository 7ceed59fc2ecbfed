/*
 * Tests reading the package file Data.dat. ValidateDescriptor checks its header and length and
 * keeps the result that DescriptorIsValid reports; UnpackSetupProgram then deciphers its chunks
 * into the setup program. RawPackage builds headers by hand for the validation cases, while
 * PackageBytes builds sealed packages for unpacking. The Unpacking fixture validates before it
 * unpacks, since a file changed in between is refused. Event sources added to the toolkit run
 * during the unpacking's event rounds, so tests can watch the target folder and advance the clock
 * for the progress form.
 */
#include "core/package_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#ifdef __linux__
#include <sys/resource.h>

#include <csignal>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "fakes/package_bytes.h"
#include "fakes/test_launcher.h"
#include "ui/form_handlers.h"

namespace olma {
namespace {

using testing::PackageBytes;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::TestLauncher;

// A header by hand: identifier field bytes, payload length, then payload_size bytes.
std::string RawPackage(const std::string& identifier_field, std::int32_t payload_length,
                       std::size_t payload_size) {
  // An 85-byte header: the identifier field from offset 0, fixed text at 10, and the payload
  // length as four bytes at 81.
  std::string bytes(85, '\0');
  bytes.replace(0, identifier_field.size(), identifier_field);
  bytes.replace(10, 4, "OLMA");
  // The length is written least significant byte first; -1 becomes four 0xff bytes.
  for (int i = 0; i < 4; ++i) bytes[81 + i] = static_cast<char>(payload_length >> (8 * i));
  return bytes + std::string(payload_size, 'x');
}

TEST(DescriptorValidation, LengthAndIdentifierDecide) {
  // Valid only if the file is 85 bytes plus exactly the stated payload length, the identifier
  // field matches and the payload is not empty.
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    bool valid;
  } cases[] = {
      {"exact", RawPackage("OLInst1.0", 100, 100), true},
      {"one byte more", RawPackage("OLInst1.0", 100, 101), false},
      {"one byte less", RawPackage("OLInst1.0", 100, 99), false},
      {"identifier then blank", RawPackage("OLInst1.0 ", 3, 3), true},
      {"wrong identifier", RawPackage("OLInst2.0", 3, 3), false},
      {"identifier cut short", RawPackage("OLInst1", 3, 3), false},
      {"header only", RawPackage("OLInst1.0", 0, 0), false},
      {"shorter than a header", std::string("OLInst1.0"), false},
      {"negative payload length", RawPackage("OLInst1.0", -1, 0), false},
      {"missing file", "", false},
  };
  for (const auto& c : cases) {
    TestLauncher t;
    if (!c.bytes.empty()) t.medium.Write("Data.dat", c.bytes);
    InitSettings(t.launcher);
    ValidateDescriptor(t.launcher);
    EXPECT_EQ(DescriptorIsValid(t.launcher), c.valid) << c.name;
  }
}

TEST(DescriptorValidation, AFileThatCannotBeReadIsTracedAsSuchNotAsMissing) {
  TestLauncher t;
  t.medium.Write("Data.dat", RawPackage("OLInst1.0", 100, 100));
  // The file exists but reading it fails, which must be traced apart from a missing file.
  t.files.unreadable.insert(t.medium / "Data.dat");
  InitSettings(t.launcher);
  ValidateDescriptor(t.launcher);
  EXPECT_TRUE(t.Traced("File not readable:" + t.medium / "Data.dat"));
  EXPECT_FALSE(t.Traced("Filenotfound:" + t.medium / "Data.dat"));
  EXPECT_FALSE(DescriptorIsValid(t.launcher));
}

TEST(DescriptorValidation, TracesLengthsOrTheMissingFile) {
  TestLauncher t;
  InitSettings(t.launcher);
  ValidateDescriptor(t.launcher);
  EXPECT_TRUE(t.Traced("Filenotfound:" + t.medium / "Data.dat"));

  // A file of 85 + 90 = 175 bytes stating 100: the traced difference 90 is the file less the
  // 85-byte header, and the check is 90 - 100 = -10.
  t.medium.Write("Data.dat", RawPackage("OLInst1.0", 100, 90));
  ValidateDescriptor(t.launcher);
  EXPECT_TRUE(t.Traced("Len of file: 175"));
  EXPECT_TRUE(t.Traced("Len of Struct: 100"));
  EXPECT_TRUE(t.Traced("len of file - len of struct: 90"));
  EXPECT_TRUE(t.Traced("check (must be 0):-10"));
}

// Unpacks Data.dat from the medium into install.exe in the machine folder.
struct Unpacking : ::testing::Test {
  void Package(const std::string& bytes) {
    t.medium.Write("Data.dat", bytes);
    InitSettings(t.launcher);
    ValidateDescriptor(t.launcher);
  }
  void Unpack(const std::string& target) {
    UnpackSetupProgram(t.launcher, target, t.medium / "Data.dat");
  }
  TestLauncher t;
  std::string target = t.machine / "install.exe";
};

TEST_F(Unpacking, ChunkSizesRoundTripAndTheProgramIsExecutable) {
  for (std::size_t size : {1u, 995u, 996u, 997u, 2048u, 2049u, 10000u}) {
    std::string program(size, '\0');
    // The bytes depend on the size, so each round writes different content.
    for (std::size_t i = 0; i < size; ++i) program[i] = static_cast<char>(i * 7 + size);
    Package(PackageBytes(program));
    Unpack(target);
    EXPECT_EQ(ReadFileBytes(target), program) << size;
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The owner execute bit is set, and made_executable records one request per unpack; it is
    // cleared for the next size.
    EXPECT_TRUE(info.st_mode & S_IXUSR) << size;
    EXPECT_EQ(t.files.made_executable.size(), 1u) << size;
    t.files.made_executable.clear();
    EXPECT_FALSE(t.launcher.forms.frm5.loaded);
    // Reading stops exactly at the end of the file.
    EXPECT_EQ(t.launcher.package.read_position, t.launcher.package.file_length);
  }
}

TEST_F(Unpacking, ADamagedPackageLeavesAnEmptyTargetThatIsNotExecutable) {
  const std::string program(5000, 'p');
  std::string damaged = PackageBytes(program);
  // 85 header bytes plus one 1024-byte chunk put offset 1149 inside the second chunk.
  damaged[85 + 1024 + 40] ^= 0x01;  // a byte inside the second chunk
  Package(damaged);
  // An older file at the target shows that a damaged package leaves it empty, not with its old
  // content.
  std::ofstream(target) << "an older program";
  Unpack(target);
  EXPECT_EQ(ReadFileBytes(target), "");
  EXPECT_TRUE(t.files.made_executable.empty());
  // The damage is reported at 1109 = 85 + 1024, the start of the chunk that failed, not at the
  // flipped byte 1149.
  EXPECT_TRUE(t.Traced("install.dat is damaged at byte 1109, " + target + " left empty"));
}

TEST_F(Unpacking, SwappedChunksAreDamage) {
  const std::string program = std::string(996, 'a') + std::string(996, 'b') + "end";
  std::string swapped = PackageBytes(program);
  // Swaps the first two chunks; each is whole on its own, yet the damage is found at the first,
  // byte 85.
  std::swap_ranges(swapped.begin() + 85, swapped.begin() + 85 + 1024, swapped.begin() + 85 + 1024);
  Package(swapped);
  Unpack(target);
  EXPECT_EQ(ReadFileBytes(target), "");
  EXPECT_TRUE(t.Traced("install.dat is damaged at byte 85, " + target + " left empty"));
}

TEST_F(Unpacking, APackageChangedSinceItsValidationIsRefused) {
  Package(PackageBytes("program"));
  // One byte appended after the validation makes the file differ from what the validation
  // measured.
  t.medium.Write("Data.dat", PackageBytes("program") + "x");
  Unpack(target);
  EXPECT_EQ(ReadFileBytes(target), "");
  EXPECT_TRUE(t.Traced("Wrong install.dat file!"));
  EXPECT_FALSE(t.launcher.forms.frm5.loaded);
}

#ifdef __linux__
// Files may grow to 1000 bytes only, as on a disk that fills up, while the test runs.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered, so the destructor can raise it back to the saved value.
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST_F(Unpacking, AFullDiskIsReported) {
  Package(PackageBytes(std::string(3000, 'p')));
  {
    // The limit holds only while unpacking; it is lifted before the checks read the target.
    const FileSizeLimit full_disk;
    Unpack(target);
  }
  EXPECT_TRUE(t.Traced("cannot write the setup program, " + target + " left empty"));
  EXPECT_EQ(ReadFileBytes(target), "");
  // No '.part' file is left beside the target after the failed write.
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}
#endif

// Advances the manual clock in every event round, so the progress timer comes due.
struct TickingSource : EventSource {
  explicit TickingSource(testing::ManualClock& clock) : clock(clock) {}
  void CollectWaits(WaitList&) override {}
  // Each event round moves the clock on by 40, so the progress timer comes due while unpacking.
  void Dispatch() override { clock.Advance(40); }
  testing::ManualClock& clock;
};

// Looks into the work folder in every event round of the unpacking.
struct FolderWatch : EventSource {
  explicit FolderWatch(std::string target) : target(std::move(target)) {}
  void CollectWaits(WaitList&) override {}
  void Dispatch() override { target_seen.push_back(std::filesystem::exists(target)); }
  std::string target;
  std::vector<bool> target_seen;
};

std::vector<std::string> FolderContent(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A run ended while it unpacks leaves no install.exe that could be started half written.
TEST_F(Unpacking, TheSetupProgramBearsItsNameOnlyWhenWhole) {
  const TempFolder work;
  const std::string in_work = work / "install.exe";
  // 20 full chunks; the flip at 85 + 15 * 1024 lies in the sixteenth, so the damaged run fails
  // after writing 15 chunks.
  const std::string program(20 * 996, 'p');
  std::string damaged = PackageBytes(program);
  damaged[85 + 15 * 1024] ^= 0x01;
  for (const std::string& bytes : {PackageBytes(program), damaged}) {
    const bool sound = bytes != damaged;
    Package(bytes);
    FolderWatch watch(in_work);
    t.toolkit.AddEventSource(watch);
    Unpack(in_work);
    t.toolkit.RemoveEventSource(watch);
    // At least ten rounds, so the watch saw the unpacking while it ran.
    ASSERT_GE(watch.target_seen.size(), 10u);
    // In no round, sound or damaged, did install.exe exist under its name.
    EXPECT_EQ(std::count(watch.target_seen.begin(), watch.target_seen.end(), true), 0) << sound;
    EXPECT_EQ(ReadFileBytes(in_work), sound ? program : "") << sound;
    // Afterwards the folder holds install.exe alone, empty for the damaged package, with no
    // partial file beside it.
    EXPECT_EQ(FolderContent(work.path()), std::vector<std::string>{"install.exe"}) << sound;
    std::filesystem::remove(in_work);
  }
}

TEST_F(Unpacking, TheProgressFormShowsProgressWhileUnpacking) {
  Package(PackageBytes(std::string(20 * 996, 'p')));
  TickingSource ticking(t.clock);
  t.toolkit.AddEventSource(ticking);
  ProgressForm& frm5 = t.launcher.forms.frm5;
  std::vector<int> percents;
  frm5.tmr2.Tick = [&] {
    tmr2_Timer(t.launcher);
    EXPECT_TRUE(frm5.visible);
    // The bar's maximum for 20 chunks: 20 * 1024 + 85 - 10 = 20555.
    EXPECT_EQ(frm5.pro1.max, 20 * 1024 + 85 - 10);
    percents.push_back(std::stoi(frm5.lbl6.caption));
  };
  Unpack(target);
  t.toolkit.RemoveEventSource(ticking);
  ASSERT_GE(percents.size(), 4u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // The readings never go down and the last passes 50 percent.
  EXPECT_GT(percents.back(), 50);
  // The progress timer is stopped once unpacking ends.
  EXPECT_FALSE(frm5.tmr2.enabled);
}

}  // namespace
}  // namespace olma
