#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/package_cipher.h"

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

int Create(const CreateRequest& request);
int Verify(const std::string& path);
int Extract(const std::string& path, const std::string& output);

}  // namespace olma::pack
