#include "status_answer.h"

namespace hostsim {
namespace {

void PutLittleEndian(std::string& bytes, std::size_t offset, std::uint32_t value,
                     std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string BuildStatusAnswer(const TcpOptions& options) {
  std::string answer(kStatusAnswerSize, '\0');
  const bool foreign = options.fault == AnswerFault::kForeignCode;
  PutLittleEndian(answer, 0, foreign ? options.answer_code : 4, 2);
  PutLittleEndian(answer, 4, options.status_word, 4);
  const bool flip = options.fault == AnswerFault::kFlipBit;
  PutLittleEndian(answer, 8, flip ? kCheckWord8 | kFlippedBit : kCheckWord8, 4);
  PutLittleEndian(answer, 56, kCheckWord56, 4);
  if (options.fault == AnswerFault::kShort) answer.resize(kStatusAnswerSize - 1);
  // The bytes past the answer are filler that a reader must not take for a second answer.
  if (options.fault == AnswerFault::kLong) answer.resize(options.long_size, '\xA5');
  return answer;
}

}  // namespace hostsim
