// Any input as a chunk must be refused; a chunk sealed from the input must come back, and with
// any one bit of it or of its header changed be refused; every keystream variant must agree.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/chacha20_poly1305.h"
#include "core/package_cipher.h"

namespace olma {
namespace {

// A broken property aborts without a message so that libFuzzer keeps the input.
void Require(bool condition) {
  if (!condition) std::abort();
}

void Check(std::span<const std::uint8_t> input) {
  // Static, so the key is derived once per process rather than once per input.
  static const CipherKey key = PackagingKey();
  std::array<std::uint8_t, kChunkSize> plain;
  HeaderBytes header{};
  // The header takes the input's leading bytes, at most its own size; the rest stays zero.
  std::copy_n(input.begin(), std::min(input.size(), header.size()), header.begin());
  // The raw input, whatever it holds, must never open as a chunk.
  Require(!Decipher(input, key, header, plain));
  if (input.size() < 2) return;

  const std::uint8_t selector = input[0];
  // The message skips the selector byte and is capped at one plain chunk: a 10-byte input gives a
  // 9-byte message.
  const auto message = input.subspan(1, std::min(input.size() - 1, kChunkPlainSize));
  const PackageSalt salt = {selector, 1, 2, 3, 4, 5, 6, 7};
  // The input's size serves as the chunk index, and an odd selector marks the chunk as last.
  const CipherNonce nonce =
      ChunkNonce(salt, static_cast<std::uint32_t>(input.size()), selector % 2 == 1);
  std::array<std::uint8_t, kChunkSize> chunk_bytes;
  const std::size_t chunk_size = Encipher(message, key, nonce, header, chunk_bytes);
  Require(chunk_size == message.size() + kChunkOverhead);
  const auto chunk = std::span(chunk_bytes).first(chunk_size);

  const auto size = Decipher(chunk, key, header, plain);
  Require(size == message.size());
  Require(std::equal(message.begin(), message.end(), plain.begin()));

  const std::size_t bit =
      (selector * 2654435761u + input.size()) % ((chunk_size + kHeaderSize) * 8);
  // Bit indices cover the chunk's bits first, then the header's. With chunk_size 25, bit 210 is
  // byte 26, so it flips bit 2 of header[1].
  auto& flipped = bit / 8 < chunk_size ? chunk[bit / 8] : header[bit / 8 - chunk_size];
  flipped ^= static_cast<std::uint8_t>(1u << (bit % 8));
  Require(!Decipher(chunk, key, header, plain));

  std::vector<std::uint8_t> expected(message.begin(), message.end());
  // The portable variant gives the reference stream, here starting at the selector as block
  // counter.
  ChaCha20Xor(key, ChunkNonce(salt, 7, false), selector, expected, ChaCha20Variant::kPortable);
  for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
    std::vector<std::uint8_t> data(message.begin(), message.end());
    ChaCha20Xor(key, ChunkNonce(salt, 7, false), selector, data, variant);
    Require(data == expected);
  }
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  olma::Check({data, size});
  return 0;
}
