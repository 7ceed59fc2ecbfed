/*
 * Checks the two helpers that read a null-terminated list of raw address entries. One counts the
 * entries up to the first null pointer and treats a null list as empty. The other copies each
 * entry's leading bytes into successive 32-bit elements of the caller's array, stopping at the
 * array's end and copying at most one element's worth of each entry.
 */
#include "discovery/address_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace olma {
namespace {

// Views the element's bytes in memory order, so the checks hold on either byte order.
std::array<std::uint8_t, 4> BytesOf(std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes;
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

TEST(CountAddressList, CountsUpToTheFirstNullEntry) {
  char a[4] = {1, 2, 3, 4};
  char b[4] = {5, 6, 7, 8};
  const char* none[] = {nullptr};
  const char* two[] = {a, b, nullptr};
  const char* cut[] = {a, nullptr, b, nullptr};
  EXPECT_EQ(CountAddressList(nullptr), 0u);
  EXPECT_EQ(CountAddressList(none), 0u);
  EXPECT_EQ(CountAddressList(two), 2u);
  // The null after a ends the count, so b is never reached.
  EXPECT_EQ(CountAddressList(cut), 1u);
}

TEST(CopyAddressList, CopiesEachEntryIntoItsElementWithinBounds) {
  char a[8] = {10, 0, 0, 1, 99, 99, 99, 99};
  char b[8] = {(char)192, (char)168, 1, 20, 99, 99, 99, 99};
  const char* list[] = {a, b, nullptr};

  std::array<std::uint32_t, 3> all{7, 7, 7};
  CopyAddressList(list, all, 4);
  EXPECT_EQ(BytesOf(all[0]), (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
  EXPECT_EQ(BytesOf(all[1]), (std::array<std::uint8_t, 4>{192, 168, 1, 20}));
  EXPECT_EQ(all[2], 7u);

  // More entries than room: the array's end is kept.
  std::array<std::uint32_t, 1> one{};
  CopyAddressList(list, one, 4);
  EXPECT_EQ(BytesOf(one[0]), (std::array<std::uint8_t, 4>{10, 0, 0, 1}));

  // An entry longer than an element fills only the element; a shorter one leaves zeros.
  std::array<std::uint32_t, 2> wide{};
  CopyAddressList(list, wide, 8);
  EXPECT_EQ(BytesOf(wide[1]), (std::array<std::uint8_t, 4>{192, 168, 1, 20}));
  std::array<std::uint32_t, 2> narrow{};
  CopyAddressList(list, narrow, 2);
  EXPECT_EQ(BytesOf(narrow[0]), (std::array<std::uint8_t, 4>{10, 0, 0, 0}));
}

}  // namespace
}  // namespace olma
