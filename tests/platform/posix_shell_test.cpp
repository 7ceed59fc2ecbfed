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
  // The opener records its argument only once the test releases it, after the call has
  // returned. A call that waited for it would return only when the opener gave up waiting
  // (20 s) and had recorded.
  const std::string release = folder.PathOf("release");
  const std::string opened = folder.PathOf("opened");
  const std::string opener = folder.WriteScript(
      "opener", "i=0; while [ ! -e '" + release + "' ] && [ $i -lt 2000 ]; do sleep 0.01; " +
                    "i=$((i + 1)); done; printf '%s' \"$1\" > '" + opened + ".tmp'; mv '" + opened +
                    ".tmp' '" + opened + "'\n");
  PosixShell shell(folder.path(), opener);
  const std::string document = folder.WriteFile("Installation_GE.pdf", "%PDF");

  EXPECT_TRUE(shell.OpenDocument(document));
  EXPECT_FALSE(std::filesystem::exists(opened));
  EXPECT_TRUE(NoChildLeft());  // the opener is nobody's child of ours
  folder.WriteFile("release", "");
  ASSERT_TRUE(Appears(opened));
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
