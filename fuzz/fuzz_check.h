#pragma once

#include <cstdio>
#include <cstdlib>

namespace olma::fuzz {

// A broken property ends the run, so that libFuzzer keeps the input that broke it.
inline void Require(bool condition, const char* property) {
  if (condition) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace olma::fuzz
