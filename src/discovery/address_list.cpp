/*
 * Counts and copies a null-terminated list of byte pointers, as a host entry carries, into 32-bit
 * slots, bounded by the slot count.
 */
#include "discovery/address_list.h"

#include <algorithm>
#include <cstring>

namespace olma {

std::size_t CountAddressList(const char* const* list) {
  std::size_t count = 0;
  if (list == nullptr) return count;
  while (list[count] != nullptr) ++count;
  return count;
}

void CopyAddressList(const char* const* list, std::span<std::uint32_t> array, int length) {
  const std::size_t entries = std::min(CountAddressList(list), array.size());
  const std::size_t bytes = std::clamp<int>(length, 0, sizeof(std::uint32_t));
  for (std::size_t i = 0; i < entries; ++i) {
    // Zeroed first, so a length under four leaves the rest zero; a negative length copies nothing.
    array[i] = 0;
    std::memcpy(&array[i], list[i], bytes);
  }
}

}  // namespace olma
