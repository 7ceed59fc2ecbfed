#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "udp_options.h"

namespace hostsim {

// How the status server misbehaves on purpose.
enum class AnswerFault {
  kNone,         // a proper 134-byte answer at once
  kSilent,       // never answers
  kLate,         // answers after the delay
  kShort,        // answers with 133 bytes
  kForeignCode,  // answers with another answer code
  kLong,         // answers with more than 134 bytes
  kCloseAtOnce,  // closes each connection as soon as it is accepted
  kReset,        // resets the connection when a request comes
  kFlipBit,      // sets a check-word bit that a healthy host never sets
  kSplit,        // the proper answer in two writes with a pause between them
};

struct TcpOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 1909;  // 0: any free port
  std::uint32_t status_word = 0x0200;
  AnswerFault fault = AnswerFault::kNone;
  int delay_ms = 1000;            // kLate
  std::uint16_t answer_code = 5;  // kForeignCode
  std::size_t long_size = 200;    // kLong
};

struct SimOptions {
  TcpOptions tcp;
  UdpOptions udp;
  std::optional<double> exit_after_s;  // none: until interrupted
  bool help = false;
};

// The options, or the reason they are wrong.
std::variant<SimOptions, std::string> ParseSimOptions(const std::vector<std::string>& args);
std::string SimUsage();

}  // namespace hostsim
