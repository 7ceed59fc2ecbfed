#include "platform/posix/posix_shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "process_test_support.h"

namespace olma {
namespace {

using test_support::TestFolder;

// True once the file exists, waiting a while for a program that runs on its own.
bool Appears(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool NoChildLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(PosixShell, OpensADocumentWithTheOpenerWithoutWaitingForIt) {
  TestFolder folder;
  // The opener records its argument only after the call has long returned.
  const std::string opener = folder.WriteScript(
      "opener", "sleep 0.3; printf '%s' \"$1\" > '" + folder.PathOf("opened") + ".tmp'; mv '" +
                    folder.PathOf("opened") + ".tmp' '" + folder.PathOf("opened") + "'\n");
  PosixShell shell(folder.path(), opener);
  const std::string document = folder.WriteFile("Installation_GE.pdf", "%PDF");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(shell.OpenDocument(document));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_TRUE(NoChildLeft());  // the opener is nobody's child of ours
  ASSERT_TRUE(Appears(folder.PathOf("opened")));
  EXPECT_EQ(folder.ReadFile("opened"), document);
}

TEST(PosixShell, AnOpenerThatCannotStartFails) {
  TestFolder folder;
  const std::string not_executable = folder.WriteFile("opener", "#!/bin/sh\nexit 0\n");
  const std::string document = folder.WriteFile("a.pdf", "%PDF");
  for (const std::string& opener :
       {std::string("no-such-opener-olma"), not_executable, folder.PathOf("missing")}) {
    SCOPED_TRACE(opener);
    PosixShell shell(folder.path(), opener);
    EXPECT_FALSE(shell.OpenDocument(document));
    EXPECT_TRUE(NoChildLeft());
  }
}

}  // namespace
}  // namespace olma
