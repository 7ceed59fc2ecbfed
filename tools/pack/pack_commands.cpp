/*
 * Creates, verifies and extracts the package file, and inspects it for the medium check. A package
 * is a header followed by enciphered chunks; each chunk starts with its nonce, which ChunkNonce
 * builds from a salt, the chunk's index and whether it is the last one. Create reads the program
 * in batches, enciphers each piece, and writes the header and chunks through AtomicOutput, so the
 * output name appears only when everything succeeded. ReadPackage does all the reading: it checks
 * header and length, deciphers and checks each chunk in order, and passes the plain bytes to a
 * sink that Verify ignores, Extract writes out and InspectPackage samples.
 */
#include "pack_commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "core/package_header.h"
#include "file_io.h"
#include "progress_bar.h"

namespace olma::pack {
namespace {

// Chunks handled per read or write: few enough that what was read is still in the cache when
// it is deciphered.
constexpr std::size_t kBatchChunks = 32;

using PlainSink = std::function<bool(std::span<const std::uint8_t>, std::string&)>;

// Prints the message on stderr and gives kExitFailed for the command to return.
int Fail(const std::string& message) {
  std::fprintf(stderr, "olma-pack: %s\n", message.c_str());
  return kExitFailed;
}

// Each 32-bit word from random_device fills four salt bytes, low byte first: 0x11223344 gives 44
// 33 22 11.
PackageSalt RandomSalt() {
  std::random_device device;
  PackageSalt salt;
  for (std::size_t i = 0; i < salt.size(); i += 4) {
    const std::uint32_t word = device();
    for (std::size_t j = 0; j < 4; ++j) salt[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  return salt;
}

// What ReadPackage learned before it stopped; Verify prints the header even when the package is
// invalid.
struct PackageFacts {
  std::int64_t file_length = 0;
  bool header_read = false;
  PackageHeader header;
};

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Picks the explanation from what was read: no header, then a wrong identifier, and otherwise a
// length that disagrees with the payload length in the header.
std::string WhyInvalid(const std::string& path, const PackageFacts& facts) {
  const std::string length = std::to_string(facts.file_length);
  if (!facts.header_read) return path + ": " + length + " bytes, too short for a package";
  if (facts.header.identifier != kPackageIdentifier) {
    return path + ": the identifier reads " + Quoted(facts.header.identifier) + ", not " +
           Quoted(kPackageIdentifier);
  }
  return path + ": " + length + " bytes, but the header announces 85 + " +
         std::to_string(facts.header.payload_length);
}

// Checks a package as the launcher does, then every chunk, handing the program bytes to the
// sink in order. Returns what is wrong, or nothing for a sound package.
std::string ReadPackage(const std::string& path, const char* label, PackageFacts& facts,
                        const PlainSink& sink) {
  std::string error;
  auto file = OpenForReading(path, facts.file_length, error);
  if (!file) return error;

  HeaderBytes header_bytes{};
  // The header is read only when the file is longer than it, so a file of header size or less
  // leaves header_read false and is reported as too short.
  if (facts.file_length > static_cast<std::int64_t>(kHeaderSize)) {
    const auto got = ReadFull(file->Get(), header_bytes);
    if (!got) return path + ": " + SystemError();
    if (*got != kHeaderSize) return path + ": the file ended early";
    facts.header = ReadPackageHeader(header_bytes);
    facts.header_read = true;
  }
  // Without a header read, this is checked against a default header.
  if (!PackageIsValid(facts.file_length, facts.header)) return WhyInvalid(path, facts);
  // A payload whose last chunk cannot hold a program byte is refused before any chunk is read.
  if (!ProgramSize(facts.header.payload_length)) {
    return path + ": the payload ends in a chunk too short to hold a program byte";
  }

  const CipherKey key = PackagingKey();
  PackageSalt salt{};
  // chunks holds one batch of enciphered chunks; plain holds one deciphered chunk and is reused
  // for each.
  std::vector<std::uint8_t> chunks(kBatchChunks * kChunkSize);
  std::vector<std::uint8_t> plain(kChunkPlainSize);
  ProgressBar bar(label, facts.header.payload_length);
  std::int64_t remaining = facts.header.payload_length;
  std::uint32_t index = 0;
  while (remaining > 0) {
    // Reads a whole batch, or what is left of the payload: with 40 chunks remaining, 32 and then 8
    // are read.
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining, static_cast<std::int64_t>(chunks.size())));
    const auto got = ReadFull(file->Get(), std::span(chunks).first(wanted));
    if (!got) return path + ": " + SystemError();
    if (*got != wanted) return path + ": the file ended early";

    for (std::size_t at = 0; at < wanted; at += kChunkSize, ++index) {
      // Batches hold whole chunks, so only the payload's final chunk can be shorter than
      // kChunkSize.
      const auto chunk = std::span(chunks).subspan(at, std::min(kChunkSize, wanted - at));
      // Builds the position text only when an error needs it; the offset counts the header plus
      // index whole chunks, in 64 bits.
      auto where = [index] {
        return "chunk " + std::to_string(index) + " at offset " +
               std::to_string(kHeaderSize + std::int64_t{index} * kChunkSize);
      };
      // Decipher gets the same header bytes that Create passed to Encipher and returns the plain
      // size, or nothing for a damaged chunk.
      const auto size = Decipher(chunk, key, header_bytes, plain);
      if (!size) return path + ": " + where() + " is damaged";
      // Chunks carry their place in their nonce, the last one as the last; one that moved, or
      // a package cut short, is damage too.
      if (index == 0) std::copy_n(chunk.begin(), salt.size(), salt.begin());
      // True when this chunk ends the payload; the last flag in its nonce must agree.
      const bool last = remaining == static_cast<std::int64_t>(at + chunk.size());
      // The salt comes from chunk 0's own leading bytes, so that chunk's check tests only its
      // index and last flag, while every later chunk must also carry the same salt.
      const CipherNonce nonce = ChunkNonce(salt, index, last);
      if (!std::equal(nonce.begin(), nonce.end(), chunk.begin())) {
        return path + ": " + where() + " is out of place";
      }
      // The sink sees plain bytes only after the chunk passed both checks; a false return ends the
      // read with the sink's error text.
      if (!sink(std::span(plain).first(*size), error)) return error;
    }
    remaining -= static_cast<std::int64_t>(wanted);
    // Progress moves once per batch.
    bar.Update(facts.header.payload_length - remaining);
  }
  return {};
}

}  // namespace

// The largest program for which the file, header plus payload, stays within std::int32_t. Each
// whole chunk carries kChunkPlainSize program bytes, and a trailing part carries whatever exceeds
// kChunkOverhead, or nothing when it is no larger than the overhead.
std::int64_t LargestProgram() {
  const std::int64_t payload = std::numeric_limits<std::int32_t>::max() - std::int64_t{kHeaderSize};
  const std::int64_t whole_chunks = payload / kChunkSize;
  const std::int64_t rest = payload % kChunkSize;
  const std::int64_t last =
      rest > static_cast<std::int64_t>(kChunkOverhead) ? rest - kChunkOverhead : 0;
  return whole_chunks * static_cast<std::int64_t>(kChunkPlainSize) + last;
}

// Accepts exactly 2 * kPackageSaltSize hex digits in either case: "00112233445566aA" gives the
// bytes 00 11 22 33 44 55 66 aa.
std::optional<PackageSalt> ParseSalt(std::string_view hex) {
  if (hex.size() != 2 * kPackageSaltSize) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  PackageSalt salt;
  for (std::size_t i = 0; i < salt.size(); ++i) {
    const int high = digit(hex[2 * i]);
    const int low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of each pair is the high nibble.
    salt[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return salt;
}

// The input is checked before the output is created, so a rejected program leaves no temporary
// file.
int Create(const CreateRequest& request) {
  std::string error;
  std::int64_t size = 0;
  auto input = OpenForReading(request.input, size, error);
  if (!input) return Fail(error);
  if (size == 0) return Fail(request.input + ": empty; a package needs at least one program byte");
  // Keeps the payload within std::int32_t, which makes the cast of PayloadLength below exact.
  if (size > LargestProgram()) {
    return Fail(request.input + ": " + std::to_string(size) + " bytes; a package holds at most " +
                std::to_string(LargestProgram()) + " bytes of program");
  }

  PackageHeader header;
  header.identifier = kPackageIdentifier;
  header.product = request.product;
  header.version = request.version;
  header.payload_length = static_cast<std::int32_t>(PayloadLength(size));
  const auto header_bytes = WritePackageHeader(header);
  if (!header_bytes) return Fail("the product or version text does not fit the header");

  // 0666 less the umask on Linux; the Windows Create ignores the mode.
  auto output = AtomicOutput::Create(request.output, 0666, error);
  if (!output) return Fail(error);
  // The header goes first, and the chunks follow it in index order.
  if (!output->Write(*header_bytes, error)) return Fail(error);

  // A given salt makes the package reproducible; otherwise every run gives different bytes.
  const PackageSalt salt = request.salt ? *request.salt : RandomSalt();
  const CipherKey key = PackagingKey();
  std::vector<std::uint8_t> plain(kBatchChunks * kChunkPlainSize);
  std::vector<std::uint8_t> chunks(kBatchChunks * kChunkSize);
  ProgressBar bar("create", size);
  // Closes the progress bar before the message. Returning drops output, whose destructor removes
  // the temporary file.
  auto fail = [&bar](const std::string& message) {
    bar.Finish();
    return Fail(message);
  };
  std::int64_t done = 0;
  std::uint32_t index = 0;
  for (;;) {
    const auto got = ReadFull(input->Get(), plain);
    if (!got) return fail(request.input + ": " + SystemError());
    // Zero bytes means the previous batch ended exactly at end of file.
    if (*got == 0) break;
    // The size from OpenForReading fixed the header's payload length and decides the last flag, so
    // a file that changes while it is read is refused rather than packed.
    if (done + static_cast<std::int64_t>(*got) > size) {
      return fail(request.input + ": the file grew while it was read");
    }
    std::size_t filled = 0;
    for (std::size_t at = 0; at < *got; at += kChunkPlainSize, ++index) {
      const auto piece = std::span(plain).subspan(at, std::min(kChunkPlainSize, *got - at));
      // Set on the piece that reaches the announced size; if size is exactly one batch, the final
      // piece of the first batch gets it.
      const bool last = done + static_cast<std::int64_t>(at + piece.size()) == size;
      // Each chunk takes the size Encipher reports, and filled tracks where the next chunk goes.
      filled += Encipher(piece, key, ChunkNonce(salt, index, last), *header_bytes,
                         std::span(chunks).subspan(filled));
    }
    if (!output->Write(std::span(chunks).first(filled), error)) return fail(error);
    done += static_cast<std::int64_t>(*got);
    bar.Update(done);
    // A short read means end of file, so no further read is made; after a full batch the next read
    // may return 0.
    if (*got < plain.size()) break;
  }
  // Catches a file that ended before the size found when it was opened.
  if (done != size) return fail(request.input + ": the file shrank while it was read");
  bar.Finish();
  // Only now does the output appear under its name.
  if (!output->Commit(error)) return Fail(error);

  std::printf("%s: program %lld bytes, payload %d bytes\n", request.output.c_str(),
              static_cast<long long>(size), header.payload_length);
  return kExitOk;
}

// Runs the full read and keeps at most start_bytes from the start of the program; problem is empty
// for a sound package.
PackageReport InspectPackage(const std::string& path, std::size_t start_bytes) {
  PackageFacts facts;
  PackageReport report;
  report.problem =
      ReadPackage(path, "check", facts, [&](std::span<const std::uint8_t> plain, std::string&) {
        // Takes only the room left: with start_bytes 65536 and 65000 kept, a 4000-byte piece adds
        // 536, and later pieces add nothing.
        const std::size_t wanted = std::min(
            plain.size(), start_bytes - std::min(start_bytes, report.program_start.size()));
        report.program_start.insert(report.program_start.end(), plain.begin(),
                                    plain.begin() + wanted);
        return true;
      });
  report.header_read = facts.header_read;
  report.header = facts.header;
  return report;
}

int Verify(const std::string& path) {
  PackageFacts facts;
  const std::string problem = ReadPackage(
      path, "verify", facts, [](std::span<const std::uint8_t>, std::string&) { return true; });
  // Header facts are printed whenever a header was read, even for an invalid package; the program
  // size shows "-" when ProgramSize rejects the payload length.
  if (facts.header_read) {
    const auto program = ProgramSize(facts.header.payload_length);
    const std::string program_text = program ? std::to_string(*program) + " bytes" : "-";
    std::printf("product: %s\nversion: %s\npayload: %d bytes\nprogram: %s\n",
                facts.header.product.c_str(), facts.header.version.c_str(),
                facts.header.payload_length, program_text.c_str());
  }
  if (!problem.empty()) {
    // stdout is flushed before the error goes to stderr, so the lines keep their order when both
    // reach one terminal.
    std::fflush(stdout);
    Fail(problem);
    std::printf("not valid\n");
    return kExitFailed;
  }
  std::printf("valid\n");
  return kExitOk;
}

int Extract(const std::string& path, const std::string& output_path) {
  std::string error;
  // Created first so that checked chunks can be written as they come; 0777, less the umask on
  // Linux, lets the extracted program be started.
  auto output = AtomicOutput::Create(output_path, 0777, error);
  if (!output) return Fail(error);
  PackageFacts facts;
  const std::string problem = ReadPackage(
      path, "extract", facts, [&output](std::span<const std::uint8_t> plain, std::string& why) {
        return output->Write(plain, why);
      });
  // On any problem the output is dropped uncommitted, so nothing appears at output_path even when
  // part of the program was written.
  if (!problem.empty()) return Fail(problem);
  if (!output->Commit(error)) return Fail(error);
  return kExitOk;
}

}  // namespace olma::pack
