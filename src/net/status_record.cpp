/*
 * Reads the little-endian fields of a status answer and decides from three of them whether the
 * answer is bad. Every offset plus size used here stays within the 134 bytes of the record.
 */
#include "net/status_record.h"

namespace olma {
namespace {

std::uint32_t ReadLittleEndian(const StatusRecord& record, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  // Bytes are taken from the highest one down. For bytes {4, 0} at offset 0 with size 2, value is
  // 0 after the first step and 4 after the second, which matches kStatusAnswerCode.
  for (std::size_t i = size; i > 0; --i) value = (value << 8) | record.bytes[offset + i - 1];
  return value;
}

}  // namespace

std::uint16_t StatusRecord::AnswerCode() const {
  return static_cast<std::uint16_t>(ReadLittleEndian(*this, 0, 2));
}

std::uint32_t StatusRecord::IpcStatus() const {
  return ReadLittleEndian(*this, 4, 4);
}

std::uint32_t StatusRecord::CheckWord8() const {
  return ReadLittleEndian(*this, 8, 4);
}

std::uint32_t StatusRecord::CheckWord56() const {
  return ReadLittleEndian(*this, 56, 4);
}

bool StatusAnswerIsBad(int received, const StatusRecord& record) {
  // received < 1 is tested first, so no field decides the result when nothing was received.
  return received < 1 || (record.IpcStatus() & kStatusMask) != 0 ||
         (record.CheckWord8() & kCheckWord8Mask) != 0 ||
         (record.CheckWord56() & kCheckWord56Mask) != 0;
}

}  // namespace olma
