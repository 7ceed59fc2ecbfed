#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_cipher.h"
#include "core/package_header.h"

namespace olma::pack {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 64;

struct CreateRequest {
  std::string product;
  std::string version;
  std::optional<PackageSalt> salt;  // random when not given
  std::string input;
  std::string output;
};

// The largest program a package can carry: the whole file, header and payload, stays within a
// signed 32-bit length, as the launcher reads it.
std::int64_t LargestProgram();

// Sixteen hex digits; nullopt for anything else.
std::optional<PackageSalt> ParseSalt(std::string_view hex);

// A package as the launcher reads it and every chunk checked; the first bytes of the program.
struct PackageReport {
  std::string problem;  // empty for a sound package
  bool header_read = false;
  PackageHeader header;
  std::vector<std::uint8_t> program_start;
};
PackageReport InspectPackage(const std::string& path, std::size_t start_bytes);

int Create(const CreateRequest& request);
int Verify(const std::string& path);
int Extract(const std::string& path, const std::string& output);

}  // namespace olma::pack
