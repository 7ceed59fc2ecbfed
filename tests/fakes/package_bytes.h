/*
 * Builds the bytes of a package file for a program. A header is filled with the identifier,
 * product, version and the payload length derived from the program size, and then serialized. The
 * program is cut into pieces of kChunkPlainSize bytes. Each piece is enciphered with the packaging
 * key, a nonce from a fixed salt, the piece's index and whether it is last, together with the
 * header bytes. The result is the serialized header followed by the enciphered pieces.
 */
#pragma once

#include <string>

#include "core/package_cipher.h"
#include "core/package_header.h"

namespace olma::testing {

// The bytes of a Data.dat holding the program, as the packaging tool makes them.
inline std::string PackageBytes(const std::string& program, const std::string& product = "OLMA",
                                const std::string& version = "5.3") {
  PackageHeader header;
  header.identifier = std::string(kPackageIdentifier);
  header.product = product;
  header.version = version;
  header.payload_length =
      static_cast<std::int32_t>(PayloadLength(static_cast<std::int64_t>(program.size())));
  const auto header_bytes = WritePackageHeader(header);
  // Fixed rather than drawn at random, so each call uses the same salt.
  const PackageSalt salt = {1, 2, 3, 4, 5, 6, 7, 8};
  const CipherKey key = PackagingKey();
  std::string payload;
  std::uint8_t chunk[kChunkSize];
  std::uint32_t index = 0;
  // An empty program gives no piece at all, and the payload stays empty.
  for (std::size_t at = 0; at < program.size(); at += kChunkPlainSize, ++index) {
    const std::string part = program.substr(at, kChunkPlainSize);
    // Only the piece that ends the program is marked last. A program exactly kChunkPlainSize long
    // gives one piece, marked last.
    const bool last = at + part.size() == program.size();
    const std::size_t size =
        Encipher(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()), key,
                 ChunkNonce(salt, index, last), *header_bytes, chunk);
    // Only the size that Encipher reports is appended, not the whole chunk buffer.
    payload.append(reinterpret_cast<const char*>(chunk), size);
  }
  return std::string(header_bytes->begin(), header_bytes->end()) + payload;
}

}  // namespace olma::testing
