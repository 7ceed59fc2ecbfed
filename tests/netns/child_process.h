#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace olma::testing {

struct Finished {
  int exit_status = -1;  // -1 when it did not end by itself in time
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs a program found on PATH to its end, at most for the time given.
Finished RunToEnd(const std::vector<std::string>& argv,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));

// A program running beside the test with its standard output in a file; stopped (SIGTERM)
// and awaited when it goes. It must end with status 0, by itself or on the signal: anything
// else, a sanitizer's report above all, fails the test with its output.
class Background {
 public:
  Background(const std::vector<std::string>& argv, std::string out_path);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool started() const { return pid_ > 0; }
  // What it has written so far.
  std::string Output() const;
  // Waits until its output holds text; false when it ended or the time was up first.
  bool WaitForOutput(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));
  void Stop();

 private:
  void Ended(int exit_status);

  pid_t pid_ = -1;
  std::string out_path_;
};

}  // namespace olma::testing
