#include "platform/posix/posix_shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/posix_child.h"

namespace olma {

std::optional<std::string> PosixShell::CommonAppDataFolder() {
  if (machine_folder_.empty()) return std::nullopt;
  return machine_folder_ + "/ProgramData";
}

bool PosixShell::OpenDocument(const std::string& path) {
  // A short-lived middle process starts the opener and ends at once, so the opener runs on
  // as nobody's child: the launcher neither waits for it nor leaves a zombie behind.
  const pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    // The opener starts in the document's folder, not wherever the launcher happens to be.
    const std::string folder = path.find('/') == std::string::npos
                                   ? std::string(".")
                                   : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    const bool started =
        PosixChild::Spawn(document_opener_, {document_opener_, path}, folder) != nullptr;
    _exit(started ? 0 : 127);
  }
  int status = 0;
  pid_t got;
  do {
    got = waitpid(middle, &status, 0);
  } while (got < 0 && errno == EINTR);
  return got == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace olma
