// The input is a whole Data.dat: its length and its first bytes go through the launcher's rule.
#include <cstdlib>
#include <span>

#include "core/package_cipher.h"
#include "core/package_header.h"

namespace olma {
namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void Check(std::span<const std::uint8_t> file) {
  PackageHeader header;
  if (file.size() > kHeaderSize) header = ReadPackageHeader(file.first<kHeaderSize>());
  const auto length = static_cast<std::int64_t>(file.size());

  if (PackageIsValid(length, header)) {
    Require(length == static_cast<std::int64_t>(kHeaderSize) + header.payload_length);
    Require(header.payload_length > 0);
    Require(header.identifier == kPackageIdentifier);
  }
  // What was read writes back and reads the same.
  const auto written = WritePackageHeader(header);
  Require(written.has_value());
  const PackageHeader again = ReadPackageHeader(*written);
  Require(again.identifier == header.identifier && again.product == header.product &&
          again.version == header.version && again.payload_length == header.payload_length);
  // A payload length either fits the chunk layout exactly or is refused.
  if (const auto program = ProgramSize(header.payload_length)) {
    Require(PayloadLength(*program) == header.payload_length);
  }
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  olma::Check({data, size});
  return 0;
}
