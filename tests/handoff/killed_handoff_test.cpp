// Kills the built launcher (SIGKILL, as power loss or a task manager would end it) at seeded
// moments of its unattended hand-off, starts it again each time and lets it finish: whatever a
// killed run leaves must neither hurt the next one nor stay behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "fakes/temp_folder.h"
#include "handoff/expected_product_values.h"
#include "net/host_sim_process.h"
#include "platform/posix/reg_file_format.h"

extern char** environ;

namespace olma {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::TempFolder;

// Four media killed side by side, eight kills each: 32 kills.
constexpr int kLanes = 4;
constexpr int kKillsPerLane = 8;
constexpr std::uint64_t kSeed = 0x5e7e6a11;

constexpr char kProductSection[] = "SOFTWARE\\Morvelia\\OLMA\\System";
constexpr char kOldNumber = '7';  // every number value before the hand-off; no new one is 7

std::int64_t WallClockNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A /bin/sh setup program of about 3 MB that notes whether it was started whole, and when.
std::string SetupProgram(const std::string& record) {
  constexpr std::size_t kSize = 3'000'000;
  std::string head =
      "#!/bin/sh\n"
      "[ \"$(wc -c < \"$0\")\" -eq SIZE______ ] && r=whole || r=partial\n"
      "echo \"$r $(date +%s%N)\" >> '" +
      record + "'\nexit 0\n";
  const std::string size = std::to_string(kSize);
  head.replace(head.find("SIZE______"), 10, std::string(10 - size.size(), '0') + size);
  return head + std::string(kSize - head.size() - 1, '#') + "\n";
}

// Starts a program in its own process group, in the folder, with the environment's TMPDIR and
// PATH replaced, standard input empty and its output into a file.
pid_t Spawn(const std::string& folder, const std::vector<std::string>& args,
            const std::string& tmpdir, const std::string& path_first, const std::string& output) {
  std::vector<std::string> env = {"TMPDIR=" + tmpdir,
                                  "PATH=" + path_first + ":" + std::getenv("PATH")};
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("TMPDIR=") && !text.starts_with("PATH=")) env.emplace_back(text);
  }
  std::vector<char*> argv, envp;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Waits until every program the launcher started has ended too (a setup program goes on
// after its launcher was killed), so that nothing writes while the test looks.
bool WaitForGroupToEnd(pid_t group) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (kill(-group, 0) == 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> WorkFolders(const std::string& parent) {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(parent)) {
    const std::string name = entry.path().filename().string();
    // olma-setup.PID-XXXXXX
    if (name.starts_with("olma-setup.") && name.find('-', 11) != std::string::npos) {
      folders.push_back(entry.path().string());
    }
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// One medium, machine folder and temporary folder, killed and started again round by round.
class Lane {
 public:
  Lane(int number, std::uint16_t port) : number_(number), port_(port) {
    for (const char* folder : {"medium", "machine", "records", "tmp", "bin", "neighbour/machine"})
      fs::create_directories(base_ / folder);
    fs::permissions(base_ / "tmp", fs::perms::owner_all);
    fs::copy_file(OLMA_SETUP_BINARY, base_ / "medium/olma-setup");
    base_.Write("medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
    base_.Write("medium/Please_Read.pdf", "%PDF-1.4\n");
    base_.Write("medium/FullInst.dat", "first.exe,1\r\n");
    base_.WriteProgram("medium/first.exe", "exit 0");
    base_.WriteProgram("bin/xdg-open", "true");
    program_ = SetupProgram(base_ / "records/setup");
    Pack(program_, "medium/Data.dat");
    WriteStore("machine/HKLM.reg");

    // The neighbour: a launcher of another medium whose setup program waits for a release.
    fs::create_directories(base_ / "neighbour/medium");
    fs::copy_file(OLMA_SETUP_BINARY, base_ / "neighbour/medium/olma-setup");
    base_.Write("neighbour/medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
    EXPECT_EQ(mkfifo((base_ / "neighbour/release").c_str(), 0600), 0);
    const std::string waiting = "#!/bin/sh\necho waiting > '" + base_ / "neighbour/started" +
                                "'\nread line < '" + base_ / "neighbour/release" +
                                "'\necho \"$line\" > '" + base_ / "neighbour/released" + "'\n";
    Pack(waiting, "neighbour/medium/Data.dat");
    WriteStore("neighbour/machine/HKLM.reg");
  }

  // The neighbour stays in the middle of its hand-off until released: its work folder is held
  // by a running launcher and must stay.
  void StartNeighbour() {
    neighbour_ = Spawn(base_ / "neighbour/medium",
                       {base_ / "neighbour/medium/olma-setup", "--ui", "none", "--unattended",
                        "--lang", "GE", "--machine", base_ / "neighbour/machine"},
                       base_ / "tmp", base_ / "bin", base_ / "neighbour/output");
    ASSERT_GT(neighbour_, 0);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!fs::exists(base_ / "neighbour/started")) {
      ASSERT_LT(Clock::now(), deadline) << base_.Read("neighbour/output");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    neighbour_folders_ = WorkFolders(base_ / "tmp");
    ASSERT_EQ(neighbour_folders_.size(), 1u) << ::testing::PrintToString(neighbour_folders_);
  }

  void EndNeighbour() {
    base_.Write("neighbour/release", "go\n");
    EXPECT_EQ(WaitExit(neighbour_), 0) << base_.Read("neighbour/output");
    EXPECT_EQ(base_.Read("neighbour/released"), "go\n");
  }

  // Things in the temporary folder that are not a launcher's, or not of an ended run.
  void PlantOthers() {
    base_.Write("tmp/olma-setup.notes/install.exe", "not a work folder");
    base_.Write("tmp/olma-setup.abc123/install.exe", "named as before the process number");
  }

  // A whole run, not killed: its timing, relative to its start, and checks.
  struct Timing {
    std::int64_t setup_ns = 0;
    std::int64_t end_ns = 0;
  };
  Timing RunToTheEnd(const std::vector<std::string>& left_by_killed_run) {
    const std::int64_t start = WallClockNs();
    const pid_t pid = StartLauncher("finished");
    const int status = WaitExit(pid);
    const std::int64_t end = WallClockNs();
    EXPECT_TRUE(WaitForGroupToEnd(pid));
    const std::string output = base_.Read("records/finished");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(CountNewValues(), 12) << output;
    // The killed run's work folder went at this start; this run's own at its end.
    EXPECT_EQ(WorkFolders(base_ / "tmp"), neighbour_folders_) << output;
    for (const auto& folder : left_by_killed_run) {
      EXPECT_NE(output.find("Removed the work folder of an ended run:" + folder), std::string::npos)
          << folder << "\n"
          << output;
    }
    EXPECT_EQ(base_.Read("tmp/olma-setup.notes/install.exe"), "not a work folder");
    EXPECT_EQ(base_.Read("tmp/olma-setup.abc123/install.exe"),
              "named as before the process number");

    Timing timing;
    const std::string setup = base_.Read("records/setup");
    const auto last_line = setup.rfind('\n', setup.size() - 2);
    timing.setup_ns = std::stoll(setup.substr(setup.find(' ', last_line + 1) + 1)) - start;
    timing.end_ns = end - start;
    return timing;
  }

  // Kills a run after the delay and checks what it left; returns its work folders.
  std::vector<std::string> KillAfter(std::chrono::nanoseconds delay) {
    WriteStore("machine/HKLM.reg");
    const pid_t pid = StartLauncher("killed");
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    WaitExit(pid);
    EXPECT_TRUE(WaitForGroupToEnd(pid));

    // Every value is the old one or the new one, in a store that still parses.
    const int new_values = CountNewValues();
    EXPECT_GE(new_values, 0);
    // A setup program in a killed run's folder is whole or not there: only its unfinished
    // copy under another name may be cut short.
    std::vector<std::string> left = WorkFolders(base_ / "tmp");
    std::erase_if(left, [&](const std::string& folder) {
      return std::find(neighbour_folders_.begin(), neighbour_folders_.end(), folder) !=
             neighbour_folders_.end();
    });
    std::string setup_state = "no install.exe";
    for (const auto& folder : left) {
      const std::string setup = folder + "/install.exe";
      if (fs::exists(setup + ".part")) setup_state = "install.exe.part";
      if (fs::exists(setup)) {
        setup_state = "install.exe";
        EXPECT_TRUE(testing::ReadFileBytes(setup) == program_)
            << setup << " holds " << fs::file_size(setup) << " bytes";
      }
    }
    kills_in_state_[std::to_string(new_values) + " new values, " + std::to_string(left.size()) +
                    " work folder(s), " + setup_state]++;
    return left;
  }

  // Every setup program ever started was whole.
  void CheckSetupStarts() const {
    const std::string setup = base_.Read("records/setup");
    EXPECT_EQ(setup.find("partial"), std::string::npos) << setup;
    EXPECT_NE(setup.find("whole"), std::string::npos);
  }

  const std::map<std::string, int>& kills_in_state() const { return kills_in_state_; }
  int number() const { return number_; }

 private:
  void Pack(const std::string& program, const std::string& package) {
    base_.Write("program", program);
    const std::string command = std::string("'") + OLMA_BUILD_DIR +
                                "/olma-pack' create --product OLMA --version 5.3 '" +
                                base_ / "program" + "' '" + base_ / package + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // The store before the hand-off: the host, and old values of everything it writes.
  void WriteStore(const std::string& name) {
    std::string store = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" +
                        std::string(kProductSection) + "]\r\n\"IP\"=\"127.0.0.1\"\r\n\"Port\"=\"" +
                        std::to_string(port_) + "\"\r\n\"Sprache\"=\"GE\"\r\n";
    for (const auto& [value_name, number] : testing::kExpectedProductNumbers) {
      store += "\"" + std::string(value_name) + "\"=dword:0000000" + kOldNumber + "\r\n";
    }
    base_.Write(name, store);
  }

  pid_t StartLauncher(const std::string& output) {
    const pid_t pid = Spawn(base_ / "medium",
                            {base_ / "medium/olma-setup", "--ui", "none", "--unattended", "--lang",
                             "EN", "--machine", base_ / "machine"},
                            base_ / "tmp", base_ / "bin", base_ / "records" + "/" + output);
    EXPECT_GT(pid, 0);
    return pid;
  }

  // How many of the twelve values the hand-off writes hold their new value; -1 when the
  // store does not parse or a value holds neither its old nor its new value.
  int CountNewValues() {
    const std::string content = base_.Read("machine/HKLM.reg");
    const auto parsed = ParseRegFile(content);
    if (!std::holds_alternative<RegDocument>(parsed)) {
      ADD_FAILURE() << "lane " << number_ << ": " << std::get<RegParseError>(parsed).reason << "\n"
                    << content;
      return -1;
    }
    std::map<std::string, RegValue> values;
    for (const RegSection& section : std::get<RegDocument>(parsed).sections) {
      if (section.path != kProductSection) continue;
      for (const RegEntry& entry : section.entries) {
        if (entry.is_value) values[entry.value.name] = entry.value;
      }
    }
    int new_values = 0;
    const auto sprache = values.find("Sprache");
    if (sprache == values.end() || (sprache->second.text != "GE" && sprache->second.text != "EN")) {
      ADD_FAILURE() << "lane " << number_ << ": Sprache lost\n" << content;
      return -1;
    }
    new_values += sprache->second.text == "EN";
    for (const auto& [name, number] : testing::kExpectedProductNumbers) {
      const auto value = values.find(std::string(name));
      const bool old_or_new = value != values.end() && value->second.kind == RegKind::kNumber &&
                              (value->second.number == number ||
                               value->second.number == std::uint32_t(kOldNumber - '0'));
      if (!old_or_new) {
        ADD_FAILURE() << "lane " << number_ << ": " << name << " lost\n" << content;
        return -1;
      }
      new_values += value->second.number == number;
    }
    return new_values;
  }

  int number_;
  std::uint16_t port_;
  TempFolder base_;
  std::string program_;
  pid_t neighbour_ = -1;
  std::vector<std::string> neighbour_folders_;
  std::map<std::string, int> kills_in_state_;
};

// Kill moments from the start of a run to its end: every other one in the busy part up to the
// setup program's start (start-up, values, package list, unpacking), the others while the
// setup program runs and the hand-off ends.
std::vector<std::chrono::nanoseconds> KillMoments(std::mt19937_64& random,
                                                  const Lane::Timing& timing) {
  std::vector<std::chrono::nanoseconds> moments;
  for (int kill = 0; kill < kKillsPerLane; ++kill) {
    const bool busy_part = kill % 2 == 0;
    const std::int64_t from = busy_part ? 0 : timing.setup_ns;
    const std::int64_t to = busy_part ? timing.setup_ns : timing.end_ns;
    std::uniform_int_distribution<std::int64_t> pick(from, std::max(from, to));
    moments.emplace_back(pick(random));
  }
  return moments;
}

TEST(KilledHandoff, LeavesNothingThatHurtsAndTheNextStartClearsUp) {
  const testing::HostSimProcess host({"--status", "0x400"});
  ASSERT_NE(host.port(), 0);
  std::vector<std::unique_ptr<Lane>> lanes;
  for (int number = 0; number < kLanes; ++number) {
    lanes.push_back(std::make_unique<Lane>(number, host.port()));
  }
  std::vector<std::thread> threads;
  for (auto& lane_pointer : lanes) {
    threads.emplace_back([&lane = *lane_pointer] {
      std::mt19937_64 random(kSeed + static_cast<std::uint64_t>(lane.number()));
      lane.PlantOthers();
      lane.StartNeighbour();
      const Lane::Timing timing = lane.RunToTheEnd({});
      for (const auto moment : KillMoments(random, timing)) {
        SCOPED_TRACE("lane " + std::to_string(lane.number()) + ", killed after " +
                     std::to_string(moment.count() / 1'000'000) + " ms");
        lane.RunToTheEnd(lane.KillAfter(moment));
      }
      lane.CheckSetupStarts();
      lane.EndNeighbour();
    });
  }
  for (auto& thread : threads) thread.join();

  std::map<std::string, int> kills_in_state;
  for (const auto& lane : lanes) {
    for (const auto& [state, count] : lane->kills_in_state()) kills_in_state[state] += count;
  }
  for (const auto& [state, count] : kills_in_state) {
    std::printf("killed %2d times leaving %s\n", count, state.c_str());
  }
}

}  // namespace
}  // namespace olma
