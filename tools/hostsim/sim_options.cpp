/*
 * Turns the program's argument list into SimOptions for the TCP status side and the UDP discovery
 * side, or into an error text, and supplies the usage text. ParseSimOptions walks the arguments,
 * handles the two bare flags itself and looks every other name up in a table built once by
 * ValueOptions. Each table entry pairs a setter, which parses the following argument into one
 * field, with the wording used when that value is rejected. The setters share the number, seconds
 * and dotted-address parsers and the fault-name map, and NumberInto builds the range-checked
 * numeric setters from member pointers.
 */
#include "sim_options.h"

#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <string_view>

namespace hostsim {
namespace {

// The size of a proper status answer; --long-size must exceed it by at least one byte, so 135 is
// the smallest long answer allowed.
constexpr std::size_t kAnswerSize = 134;
// 1 << 20 is 1048576 bytes, the largest --long-size accepted.
constexpr std::size_t kLargestLongAnswer = 1 << 20;

// Maps each --fault word to its mode; the lookup is exact and case-sensitive, so "Late" is
// rejected.
const std::map<std::string_view, AnswerFault> kFaults = {
    {"none", AnswerFault::kNone},         {"silent", AnswerFault::kSilent},
    {"late", AnswerFault::kLate},         {"short", AnswerFault::kShort},
    {"code", AnswerFault::kForeignCode},  {"long", AnswerFault::kLong},
    {"close", AnswerFault::kCloseAtOnce}, {"reset", AnswerFault::kReset},
    {"flip", AnswerFault::kFlipBit},      {"split", AnswerFault::kSplit},
};

// A whole number in decimal, or in hexadecimal after "0x", within [low, high].
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t low,
                                         std::uint64_t high) {
  int base = 10;
  // The prefix is taken only when something follows it: "0x" alone stays decimal, parses as 0 with
  // 'x' left over and is rejected, while "0x1F" becomes 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Rejects an empty text, a value past 64 bits, a sign and any trailing character: "12ab" stops
  // at 'a', so end falls short of the text's end.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The range test comes after a clean parse: "--port 70000" parses but fails here.
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A decimal floating-point number greater than zero with nothing after it: "1.5" gives 1.5, while
// "0" and "-2" give nothing.
std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0)
    return std::nullopt;
  return value;
}

// "a.b.c.d" with four numbers from 0 to 255.
std::optional<std::array<std::uint8_t, 4>> ParseDotted(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The first three parts end at the next dot and the last takes all the rest, so text after a
    // fourth number stays in the last part and fails: "1.2.3.4.5" leaves "4.5".
    const std::size_t dot = i + 1 < bytes.size() ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto part = text.substr(0, dot);
    // Parts of one to three characters with no leading zero: "01" is rejected, and so is any "0x"
    // form, which keeps every part decimal before ParseNumber sees it.
    if (part.empty() || part.size() > 3 || (part[0] == '0' && part.size() > 1)) return std::nullopt;
    const auto value = ParseNumber(part, 0, 255);
    if (!value) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(*value);
    text.remove_prefix(dot == text.size() ? dot : dot + 1);
  }
  return bytes;
}

// Each option that takes a value: how it is stored; the text says what it must be.
using Setter = std::function<bool(SimOptions&, std::string_view)>;
// The setter returns false when the text is not acceptable; ParseSimOptions then reports the
// option name, the value and expected.
struct ValueOption {
  Setter set;
  std::string_view expected;
};

// A number into a field of one side's options (options.*side).*field.
template <typename Side, typename T>
Setter NumberInto(Side SimOptions::*side, T Side::*field, std::uint64_t low, std::uint64_t high) {
  // The lambda keeps copies of both member pointers and the range; the cast to T loses nothing as
  // long as high fits in T, as every use below keeps (65535 for the 16-bit fields, 600000 for the
  // int delays).
  return [side, field, low, high](SimOptions& options, std::string_view text) {
    const auto value = ParseNumber(text, low, high);
    // .* binds left to right, so this is (options.*side).*field; for --port it writes
    // options.tcp.port.
    if (value) options.*side.*field = static_cast<T>(*value);
    return value.has_value();
  };
}

// Built on first use and kept for the program's life; keys are the full option names including
// their dashes.
const std::map<std::string_view, ValueOption>& ValueOptions() {
  static const std::map<std::string_view, ValueOption> options = {
      {"--address",
       {[](SimOptions& o, std::string_view text) {
          // Only an empty text is rejected here; whether it is an IPv4 address is checked when the
          // TCP server listens. Writing the field before failing does no harm, because a false
          // return ends parsing with an error and these options are dropped.
          o.tcp.address = std::string(text);
          return !text.empty();
        },
        "an IPv4 address"}},
      {"--port",
       {NumberInto(&SimOptions::tcp, &TcpOptions::port, 0, 65535), "a port from 0 to 65535"}},
      {"--status",
       {NumberInto(&SimOptions::tcp, &TcpOptions::status_word, 0,
                   std::numeric_limits<std::uint32_t>::max()),
        "a 32-bit number"}},
      {"--fault",
       {[](SimOptions& o, std::string_view text) {
          const auto found = kFaults.find(text);
          if (found != kFaults.end()) o.tcp.fault = found->second;
          return found != kFaults.end();
        },
        "none, silent, late, short, code, long, close, reset, flip or split"}},
      {"--delay",
       {NumberInto(&SimOptions::tcp, &TcpOptions::delay_ms, 0, 600000),
        "milliseconds up to 600000"}},
      {"--answer-code",
       {NumberInto(&SimOptions::tcp, &TcpOptions::answer_code, 0, 65535), "a 16-bit number"}},
      {"--long-size",
       {NumberInto(&SimOptions::tcp, &TcpOptions::long_size, kAnswerSize + 1, kLargestLongAnswer),
        "a byte count from 135 to 1048576"}},
      {"--name",
       {[](SimOptions& o, std::string_view text) {
          // Any text, even an empty one, is accepted as a name.
          o.udp.name = std::string(text);
          return true;
        },
        "the host's name"}},
      {"--answer-name",
       {[](SimOptions& o, std::string_view text) {
          o.udp.answer_name = std::string(text);
          return true;
        },
        "the name sought that is answered"}},
      {"--udp-size",
       {[](SimOptions& o, std::string_view text) {
          // The range 4 to 6 with 5 excluded leaves exactly 4 or 6; "0x4" passes too, since
          // ParseNumber takes hex.
          const auto value = ParseNumber(text, 4, 6);
          if (value && *value != 5) o.udp.size = static_cast<int>(*value);
          return value && *value != 5;
        },
        "4 or 6"}},
      {"--udp-address",
       {[](SimOptions& o, std::string_view text) {
          // ParseDotted gives nothing on bad text, which both clears the field and fails the
          // option.
          o.udp.address = ParseDotted(text);
          return o.udp.address.has_value();
        },
        "an IPv4 address"}},
      {"--udp-fault",
       {[](SimOptions& o, std::string_view text) {
          // Only a mode found by DiscoveryFaultFromName is stored.
          const auto fault = DiscoveryFaultFromName(text);
          if (fault) o.udp.fault = *fault;
          return fault.has_value();
        },
        "none, silent, late, no-zero, other-cmd, size5, truncated, oversize or several"}},
      {"--udp-delay",
       {NumberInto(&SimOptions::udp, &UdpOptions::delay_ms, 0, 600000),
        "milliseconds up to 600000"}},
      {"--udp-reply",
       {[](SimOptions& o, std::string_view text) {
          // Any word but "broadcast" clears the flag, yet only "requester" is otherwise accepted,
          // so a bad word still fails the option.
          o.udp.reply_broadcast = text == "broadcast";
          return text == "broadcast" || text == "requester";
        },
        "requester or broadcast"}},
      {"--udp-answers",
       {NumberInto(&SimOptions::udp, &UdpOptions::answer_count, 2, 100), "a count from 2 to 100"}},
      {"--exit-after",
       {[](SimOptions& o, std::string_view text) {
          // Fractions are allowed, e.g. 2.5 seconds.
          o.exit_after_s = ParseSeconds(text);
          return o.exit_after_s.has_value();
        },
        "a positive number of seconds"}},
  };
  return options;
}

}  // namespace

std::variant<SimOptions, std::string> ParseSimOptions(const std::vector<std::string>& args) {
  // Starts from the defaults in the option structs, so every option may be left out, and a
  // repeated option keeps its last value.
  SimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // --help only sets a flag and parsing goes on, so a bad option after it still yields an error.
    if (name == "--help") {
      options.help = true;
      continue;
    }
    // --udp only turns the discovery side on; the --udp-... and name options are accepted and
    // stored even without it.
    if (name == "--udp") {
      options.udp.enabled = true;
      continue;
    }
    const auto found = ValueOptions().find(name);
    if (found == ValueOptions().end()) return "unknown option " + name;
    // An option given as the last argument has no value to take.
    if (i + 1 == args.size()) return name + " needs a value";
    // The next argument is taken as the value whatever it looks like: "--name --udp" sets the name
    // to "--udp" and does not enable UDP.
    const std::string& value = args[++i];
    if (!found->second.set(options, value)) {
      // For example "--port 70000: expected a port from 0 to 65535".
      return name + " " + value + ": expected " + std::string(found->second.expected);
    }
  }
  return options;
}

// The defaults quoted here repeat those in the option structs and must be changed along with them.
std::string SimUsage() {
  return "usage: ipc-host-sim [--address A] [--port N] [--status WORD] [--fault MODE]\n"
         "                    [--delay MS] [--answer-code N] [--long-size N]\n"
         "                    [--udp [--name NAME] [--answer-name NAME] [--udp-size 4|6]\n"
         "                    [--udp-address A] [--udp-fault MODE] [--udp-delay MS]\n"
         "                    [--udp-reply requester|broadcast]\n"
         "                    [--udp-answers N]] [--exit-after SECONDS] [--help]\n"
         "Answers every status request 03 00 00 00 on TCP with a 134-byte status answer.\n"
         "  --address A       listen on this IPv4 address (default 127.0.0.1)\n"
         "  --port N          listen on this port (default 1909; 0 takes a free one)\n"
         "  --status WORD     the status word, decimal or 0x hex (default 0x200)\n"
         "  --fault MODE      none (default), silent: never answer, late: answer after --delay\n"
         "                    (default 1000 ms), short: 133 bytes, code: answer code\n"
         "                    --answer-code (default 5), long: --long-size bytes (default\n"
         "                    200), close: close each connection at once, reset: reset the\n"
         "                    connection on a request, flip: set a bit a healthy host never\n"
         "                    sets, split: the answer in two writes 100 ms apart\n"
         "  --udp             also answer discovery requests broadcast to UDP port 1910,\n"
         "                    to the requester's port 1911; it answers anyone on the\n"
         "                    networks it reaches, so run it only where it is alone\n"
         "                    (a network namespace of its own)\n"
         "  --name NAME       the host's name in its answers (default IPC1)\n"
         "  --answer-name N   answer only requests for this name (default: any name)\n"
         "  --udp-size 4|6    the answer names the address only (4) or also the TCP port\n"
         "                    (6, default)\n"
         "  --udp-address A   the address in the answers (default: the one facing the\n"
         "                    requester)\n"
         "  --udp-fault MODE  none (default), silent, late: after --udp-delay (default 1000\n"
         "                    ms), no-zero: without zero bytes, other-cmd: Cmd 93, size5:\n"
         "                    Size 5, truncated: the last two bytes cut, oversize: padded to\n"
         "                    1100 bytes, several: --udp-answers answers (default 3), the\n"
         "                    later ones naming other ports\n"
         "  --udp-reply R     requester (default): answer to the requester's address;\n"
         "                    broadcast: to 255.255.255.255 from the address facing it\n"
         "  --exit-after S    end by itself after S seconds\n"
         "The first line on standard output is \"listening on ADDRESS:PORT\"; then one line\n"
         "for each thing received and sent.\n";
}

}  // namespace hostsim
