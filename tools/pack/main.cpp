/*
 * Reads the olma-pack command line and passes each command to its function in pack_commands or
 * medium_check. Run takes the first argument as the command and hands on the rest. Only create has
 * options: RunCreate gathers them into a CreateRequest and checks the product and version sizes
 * before Create runs. A usage mistake prints its message and the synopsis to stderr and ends with
 * kExitUsage. Help prints the synopsis and the details to stdout with kExitOk, and every other
 * exit status comes from the command itself.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_header.h"
#include "medium_check.h"
#include "pack_commands.h"

namespace olma::pack {
namespace {

// Printed after every usage error and as the first part of the help.
constexpr const char* kSynopsis =
    "usage: olma-pack create --product TEXT --version TEXT [--salt HEX] INPUT OUTPUT\n"
    "       olma-pack verify FILE\n"
    "       olma-pack extract FILE OUTPUT\n"
    "       olma-pack check-medium DIR\n"
    "       olma-pack --help\n";

// Printed only for help, below the synopsis.
constexpr const char* kDetails =
    "create   packs the setup program INPUT into the package file OUTPUT (Data.dat).\n"
    "         --product  product text, at most 50 bytes\n"
    "         --version  version text, at most 20 bytes\n"
    "         --salt     16 hex digits that start every chunk's nonce; random when left out,\n"
    "                    given for a reproducible package\n"
    "verify   checks FILE as the launcher does and every chunk's tag, and prints product,\n"
    "         version, payload and program sizes; exit status 0 valid, 1 not valid\n"
    "extract  writes the setup program inside FILE to OUTPUT, only when all of FILE is sound\n"
    "check-medium  checks the medium folder DIR as the launcher will read it: Data.dat,\n"
    "         FullInst.dat and its programs, the read-me documents and installation guides,\n"
    "         install.ini, olma-setup.exe and the size; one line per finding (ok:, warning:,\n"
    "         error:); exit status 0 without an error, 1 with one\n";

// Reports a command-line mistake: the message, then the synopsis, both on stderr.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "olma-pack: %s\n%s", message.c_str(), kSynopsis);
  return kExitUsage;
}

// Options and the two file names may come in any order, and a repeated option keeps its last
// value. Any argument that does not start with "--" counts as a file name, even one starting with
// a single "-". Example: create --product P a.exe --version 1 Data.dat gives input a.exe and
// output Data.dat.
int RunCreate(const std::vector<std::string_view>& args) {
  CreateRequest request;
  bool has_product = false, has_version = false;
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool takes_value = arg == "--product" || arg == "--version" || arg == "--salt";
    // Checked before args[++i] below, so an option that wants a value never reads past the end
    // when it comes last.
    if (takes_value && i + 1 == args.size()) return UsageError(std::string(arg) + " needs a value");
    if (arg == "--product") {
      request.product = args[++i];
      has_product = true;
    } else if (arg == "--version") {
      request.version = args[++i];
      has_version = true;
    } else if (arg == "--salt") {
      // i now points at the value, so the message below quotes the rejected text.
      request.salt = ParseSalt(args[++i]);
      if (!request.salt) {
        return UsageError("--salt wants 16 hex digits (8 bytes), not \"" + std::string(args[i]) +
                          "\"");
      }
    } else if (arg.starts_with("--")) {
      return UsageError("unknown option " + std::string(arg));
    } else {
      files.push_back(arg);
    }
  }
  // An empty value still counts as given; only a missing option fails.
  if (!has_product || !has_version) return UsageError("create needs --product and --version");
  if (files.size() != 2) return UsageError("create needs INPUT and OUTPUT");
  // The limit counts bytes, not characters, so text with multibyte characters reaches it sooner.
  if (request.product.size() > kProductSize) {
    return UsageError("the product text is " + std::to_string(request.product.size()) +
                      " bytes; at most " + std::to_string(kProductSize) + " fit");
  }
  if (request.version.size() > kVersionSize) {
    return UsageError("the version text is " + std::to_string(request.version.size()) +
                      " bytes; at most " + std::to_string(kVersionSize) + " fit");
  }
  // files[0] and files[1] keep their order on the command line, whatever options came between
  // them.
  request.input = files[0];
  request.output = files[1];
  return Create(request);
}

// args leaves out the program name; its string_views point into argv, which lasts until main
// returns.
int Run(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("a command is needed");
  const std::string_view command = args[0];
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  // The three help spellings work only as the command itself, not after another command.
  if (command == "--help" || command == "-h" || command == "help") {
    std::printf("%s\n%s", kSynopsis, kDetails);
    return kExitOk;
  }
  // The argument counts for the other commands are checked here; create checks its own.
  if (command == "create") return RunCreate(rest);
  if (command == "verify") {
    if (rest.size() != 1) return UsageError("verify needs FILE");
    return Verify(std::string(rest[0]));
  }
  if (command == "extract") {
    if (rest.size() != 2) return UsageError("extract needs FILE and OUTPUT");
    return Extract(std::string(rest[0]), std::string(rest[1]));
  }
  if (command == "check-medium") {
    if (rest.size() != 1) return UsageError("check-medium needs DIR");
    return CheckMediumCommand(std::string(rest[0]));
  }
  // Any other first word, including an unknown option, ends here.
  return UsageError("unknown command " + std::string(command));
}

}  // namespace
}  // namespace olma::pack

int main(int argc, char** argv) {
  // Skips argv[0]; with no further arguments, Run reports that a command is needed.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return olma::pack::Run(args);
}
