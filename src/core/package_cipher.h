#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/chacha20_poly1305.h"
#include "core/package_header.h"

namespace olma {

// The payload of Data.dat is a row of chunks of 1024 bytes, the last one shorter:
// nonce (12) | enciphered program bytes | tag (16), ChaCha20-Poly1305 with the package's whole
// 85-byte header as associated data, so no header byte can change without failing every tag.
inline constexpr std::size_t kChunkSize = 1024;
inline constexpr std::size_t kChunkNonceSize = 12;
inline constexpr std::size_t kChunkTagSize = 16;
inline constexpr std::size_t kChunkOverhead = kChunkNonceSize + kChunkTagSize;
inline constexpr std::size_t kChunkPlainSize = kChunkSize - kChunkOverhead;
inline constexpr std::size_t kPackageSaltSize = 8;

using PackageSalt = std::array<std::uint8_t, kPackageSaltSize>;

// The packaging key is the SHA-256 digest of this text. Whoever holds the launcher holds it too:
// it keeps the setup program from being started straight off the medium, and with the tags
// it finds a damaged medium; it keeps no secret.
inline constexpr std::string_view kPackagingKeyText =
    "fm4lc*6gt38y65n3888%pgcmrq-31r19e5rxcrzo&$f3eyu9n61a1at7qb313d2t6b9%pf9pkzx*lz5fmna84zyahm"
    "7wv4chr5aie$d4zzzkod3hv673vc&4ne-%&jeawf5$zu%jpdaxwetcyes4rn&23nlk38pu823ewte9gx91cjt2wn7&"
    "gq3*gyuwdeqm18sppe25%&ch9akkxhddskqo$i&2vinjh&brnhv*d2fian3rcbqhaez223wg+cnnonwz68i*-b74zl"
    "iokzff*yww2-$3rh8+gjpzm35gz%+z4fz+9$x6$9bo-4mrfl4r1md34";

CipherKey PackagingKey();

// Set in the index of a package's last chunk: a package cut at a chunk boundary ends in a chunk
// that is not marked last. No package has that many chunks, so no other index carries it.
inline constexpr std::uint32_t kLastChunkMark = 0x80000000;

// Chunk i of a package has the nonce salt | i (32 bits, little-endian), the last one with
// kLastChunkMark added, so no nonce repeats within a package.
CipherNonce ChunkNonce(const PackageSalt& salt, std::uint32_t index, bool last);

// Enciphers 1 to 996 program bytes into one chunk of plain.size() + 28 bytes, bound to the
// package's header, and returns that size; 0 when the plain bytes do not fit one chunk or the
// chunk buffer is too small.
std::size_t Encipher(std::span<const std::uint8_t> plain, const CipherKey& key,
                     const CipherNonce& nonce, const HeaderBytes& header,
                     std::span<std::uint8_t> chunk);

// The program bytes of one chunk, written to the front of `plain` (room for chunk.size() - 28
// bytes), nothing allocated; nullopt for a damaged chunk (one whose tag does not match the
// chunk and the header, or one of 28 bytes or fewer or over 1024) and when `plain` is too
// small. `plain` holds nothing usable then.
std::optional<std::size_t> Decipher(std::span<const std::uint8_t> chunk, const CipherKey& key,
                                    const HeaderBytes& header, std::span<std::uint8_t> plain);

// Payload length of a program of the given size (not negative): every chunk adds 28 bytes.
std::int64_t PayloadLength(std::int64_t program_size);

// The program size that a payload of this length holds; nullopt when no program gives this
// length (a last chunk of 28 bytes or fewer, or a negative length).
std::optional<std::int64_t> ProgramSize(std::int64_t payload_length);

}  // namespace olma
