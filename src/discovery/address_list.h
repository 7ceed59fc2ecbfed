#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace olma {

// The entries of a host entry's address list, up to its first null entry.
std::size_t CountAddressList(const char* const* list);

// Copies length bytes of each entry, up to the first null entry, into the next element of
// array, starting at element 0. Entries beyond the array's end and bytes beyond an
// element's four are left out.
void CopyAddressList(const char* const* list, std::span<std::uint32_t> array, int length);

}  // namespace olma
