/*
 * Measures the package cipher's speed with Google Benchmark: whole chunks enciphered and
 * deciphered in bulk, one AEAD open for each keystream variant, and the ChaCha20 and Poly1305
 * halves on their own. Every input comes from a fixed-seed generator, so each run sees the same
 * bytes. Payload enciphers all chunks once, outside any timed loop. It gives each chunk a nonce
 * from a fixed salt, the chunk's index and a last-chunk flag, and the decipher benchmark then
 * opens those chunks in the same order. Each benchmark reports its rate through SetBytesProcessed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/chacha20_poly1305.h"
#include "core/package_cipher.h"

namespace olma {
namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  // The fixed seed makes every call with the same size return the same bytes; each 64-bit draw is
  // cut to its low byte.
  std::mt19937_64 random(42);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// A payload of full chunks, as the launcher reads it from Data.dat.
std::vector<std::uint8_t> Payload(std::size_t chunks) {
  // The program is a whole number of plain chunks and the payload the same number of enciphered
  // chunks, so chunk i reads plain bytes from i * kChunkPlainSize and writes at i * kChunkSize.
  const auto program = RandomBytes(chunks * kChunkPlainSize);
  const CipherKey key = PackagingKey();
  const PackageSalt salt = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<std::uint8_t> payload(chunks * kChunkSize);
  for (std::size_t i = 0; i < chunks; ++i) {
    // Only the final chunk gets the last-chunk flag: with 64 chunks, only i = 63 gets it.
    Encipher(std::span(program).subspan(i * kChunkPlainSize, kChunkPlainSize), key,
             ChunkNonce(salt, static_cast<std::uint32_t>(i), i + 1 == chunks), HeaderBytes{},
             std::span(payload).subspan(i * kChunkSize, kChunkSize));
  }
  return payload;
}

// Payload bytes per second; the argument is the number of chunks, so that small runs stay in
// the cache and large ones stream from memory as unpacking does.
void BM_DecipherChunks(benchmark::State& state) {
  const auto chunks = static_cast<std::size_t>(state.range(0));
  const auto payload = Payload(chunks);
  const CipherKey key = PackagingKey();
  std::vector<std::uint8_t> plain(kChunkPlainSize);
  for (auto _ : state) {
    for (std::size_t i = 0; i < chunks; ++i) {
      // Each chunk is opened with the same empty header it was sealed with, into one reused plain
      // buffer.
      const auto size = Decipher(std::span(payload).subspan(i * kChunkSize, kChunkSize), key,
                                 HeaderBytes{}, plain);
      // An empty result means the chunk was refused; the run is then reported as failed rather
      // than timed.
      if (!size) state.SkipWithError("chunk rejected");
      benchmark::DoNotOptimize(plain.data());
    }
  }
  // The rate counts enciphered payload bytes, overhead included, not only the plain bytes
  // recovered.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_DecipherChunks)->Arg(64)->Arg(65536);

void BM_EncipherChunks(benchmark::State& state) {
  const auto chunks = static_cast<std::size_t>(state.range(0));
  const auto program = RandomBytes(chunks * kChunkPlainSize);
  const CipherKey key = PackagingKey();
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (auto _ : state) {
    for (std::size_t i = 0; i < chunks; ++i) {
      Encipher(std::span(program).subspan(i * kChunkPlainSize, kChunkPlainSize), key,
               ChunkNonce({}, static_cast<std::uint32_t>(i), false), HeaderBytes{}, chunk);
      benchmark::DoNotOptimize(chunk.data());
    }
  }
  // Unlike the decipher benchmark, this counts plain program bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_EncipherChunks)->Arg(64);

// One chunk's worth opened in each build of the keystream code the processor runs; the
// portable one is what a processor without AVX2 gets.
void BM_AeadOpenChunk(benchmark::State& state) {
  // The benchmark argument carries the variant's enumerator value.
  const auto variant = static_cast<ChaCha20Variant>(state.range(0));
  const auto supported = SupportedChaCha20Variants();
  // A variant not in the supported list skips the run instead of being measured.
  if (std::find(supported.begin(), supported.end(), variant) == supported.end()) {
    state.SkipWithError("not on this processor");
    return;
  }
  state.SetLabel(std::string(ChaCha20VariantName(variant)));
  const CipherKey key = PackagingKey();
  const auto plain = RandomBytes(kChunkPlainSize);
  auto sealed = plain;
  // Sealing works on the copy in place, with a zero nonce and no associated data, and returns the
  // tag that the open checks.
  const CipherTag tag = AeadSeal(key, CipherNonce{}, {}, sealed);
  auto data = sealed;
  for (auto _ : state) {
    // The sealed bytes are restored before every open so each one sees the same input; the copy's
    // cost is inside the timed loop.
    std::copy(sealed.begin(), sealed.end(), data.begin());
    if (!AeadOpen(key, CipherNonce{}, {}, data, tag, variant)) state.SkipWithError("rejected");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunkSize));
}
BENCHMARK(BM_AeadOpenChunk)
    ->Arg(static_cast<int>(ChaCha20Variant::kPortable))
    ->Arg(static_cast<int>(ChaCha20Variant::kAvx2))
    ->Arg(static_cast<int>(ChaCha20Variant::kAvx512));

// The two halves of the work on their own.
void BM_ChaCha20(benchmark::State& state) {
  auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  const CipherKey key = PackagingKey();
  for (auto _ : state) {
    // The stream starts at block counter 1 and is XORed into data in place, so data changes
    // between iterations, which does not change the amount of work.
    ChaCha20Xor(key, CipherNonce{}, 1, data);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ChaCha20)->Arg(996)->Arg(65536);

void BM_Poly1305(benchmark::State& state) {
  const auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  // Poly1305 takes a 32-byte key; the packaging key fills it here.
  const std::array<std::uint8_t, 32> key = PackagingKey();
  for (auto _ : state) benchmark::DoNotOptimize(Poly1305(key, data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Poly1305)->Arg(996)->Arg(65536);

}  // namespace
}  // namespace olma
