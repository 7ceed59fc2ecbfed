#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace olma::testing {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a built program in a folder through the shell, standard input closed, and
// collects what it printed.
inline ProgramRun RunIn(const std::string& folder, const std::string& command) {
  const std::string out_file = folder + "/.run-out";
  const std::string err_file = folder + "/.run-err";
  const std::string line =
      "cd '" + folder + "' && " + command + " </dev/null >'" + out_file + "' 2>'" + err_file + "'";
  const int raw = std::system(line.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  run.out = slurp(out_file);
  run.err = slurp(err_file);
  std::remove(out_file.c_str());
  std::remove(err_file.c_str());
  // Searching broadcasts; outside a network namespace of its own a test must never do that.
  if (run.err.find("trace: find:") != std::string::npos) {
    ADD_FAILURE() << "a launcher run outside a network namespace searched for its host";
  }
  return run;
}

}  // namespace olma::testing
