/*
 * Checks how the discovery request is built and how a host's answer is read. The request is the
 * name, a zero byte and a four-byte header: command 0x5C and size 0, each 16 bits with the low
 * byte first. An answer is read from just past the name's zero, whatever the name: the same
 * header, then a payload whose four address bytes give Valid 1 and whose two further port bytes,
 * low byte first, give Valid 2. Sizes 0 and 5, negative sizes, the other commands tried and cut
 * payloads give Valid -1, an empty IP and port 0.
 */
#include "discovery/discovery_packet.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::TestLauncher;

// Takes ints so that bytes above 0x7F, such as 0xC0, need no cast in each list.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(DiscoveryRequest, NameZeroByteCommandAndEmptySize) {
  EXPECT_EQ(BuildDiscoveryRequest("IPC1"), Bytes({0x49, 0x50, 0x43, 0x31, 0, 0x5C, 0, 0, 0}));
  // An empty name leaves only the zero byte before the header.
  EXPECT_EQ(BuildDiscoveryRequest(""), Bytes({0, 0x5C, 0, 0, 0}));
  // Eight-bit characters go out as they are.
  EXPECT_EQ(BuildDiscoveryRequest("\xE4"), Bytes({0xE4, 0, 0x5C, 0, 0, 0}));
}

struct AnswerCase {
  const char* what;
  std::string answer;
  std::int32_t valid;
  std::string ip;
  std::uint16_t port;
};

// Names the case in test listings.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.what;
}

class ParseHostAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ParseHostAnswerTest, ReadsTheRecord) {
  const AnswerCase& c = GetParam();
  TestLauncher t;
  // The first zero ends the name, so the parser is handed the offset of the header just behind it.
  const std::size_t zero = c.answer.find('\0');
  ASSERT_NE(zero, std::string::npos);
  const IPC_Address address = ParseHostAnswer(t.launcher, c.answer, zero + 1);
  EXPECT_EQ(address.Valid, c.valid);
  EXPECT_EQ(address.IP, c.ip);
  EXPECT_EQ(address.Port, c.port);
}

const std::string kName = Bytes({0x49, 0x50, 0x43, 0x31, 0});

// In AddressAndPort the port bytes 0x75, 0x07 read low byte first give 0x0775, which is 1909; in
// NegativeSize the size's high byte 0x80 sets the sign bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHostAnswerTest,
    ::testing::Values(
        AnswerCase{"AddressOnly", kName + Bytes({0x5C, 0, 4, 0, 0xC0, 0xA8, 1, 0x14}), 1,
                   "192.168.1.20", 0},
        AnswerCase{"AddressAndPort",
                   kName + Bytes({0x5C, 0, 6, 0, 0xC0, 0xA8, 1, 0x14, 0x75, 0x07}), 2,
                   "192.168.1.20", 1909},
        AnswerCase{"ZerosInsideTheAddress", kName + Bytes({0x5C, 0, 4, 0, 10, 0, 0, 1}), 1,
                   "10.0.0.1", 0},
        AnswerCase{"EmptyName", Bytes({0, 0x5C, 0, 6, 0, 255, 255, 255, 255, 0xFF, 0xFF}), 2,
                   "255.255.255.255", 65535},
        AnswerCase{"AnotherNameIsAccepted", Bytes({'x', 'y', 0, 0x5C, 0, 4, 0, 172, 16, 0, 9}), 1,
                   "172.16.0.9", 0},
        AnswerCase{"BytesBeyondThePayloadIgnored",
                   kName + Bytes({0x5C, 0, 4, 0, 1, 2, 3, 4, 9, 9, 9}), 1, "1.2.3.4", 0},
        AnswerCase{"SizeFiveWithTenBytes", kName + Bytes({0x5C, 0, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
                   -1, "", 0},
        AnswerCase{"SizeZero", kName + Bytes({0x5C, 0, 0, 0, 1, 2, 3, 4}), -1, "", 0},
        AnswerCase{"NegativeSize", kName + Bytes({0x5C, 0, 4, 0x80, 1, 2, 3, 4}), -1, "", 0},
        AnswerCase{"AnotherCommand", kName + Bytes({0x5D, 0, 4, 0, 1, 2, 3, 4}), -1, "", 0},
        AnswerCase{"CommandHighByte", kName + Bytes({0x5C, 1, 4, 0, 1, 2, 3, 4}), -1, "", 0},
        AnswerCase{"NothingBehindTheName", kName, -1, "", 0},
        AnswerCase{"HeaderCut", kName + Bytes({0x5C, 0, 4}), -1, "", 0},
        AnswerCase{"AddressCut", kName + Bytes({0x5C, 0, 4, 0, 1, 2, 3}), -1, "", 0},
        AnswerCase{"PortCut", kName + Bytes({0x5C, 0, 6, 0, 1, 2, 3, 4, 5}), -1, "", 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ParseHostAnswer, TracesHeaderThenAddressNumbers) {
  TestLauncher t;
  const std::string answer = kName + Bytes({0x5C, 0, 6, 0, 0xC0, 0xA8, 1, 0x14, 0x75, 0x07});
  // kName ends with its zero byte, so its size is the header's offset, the same as zero + 1 in the
  // parameterised test.
  ParseHostAnswer(t.launcher, answer, kName.size());
  EXPECT_EQ(t.trace(), (std::vector<std::string>{
                           "Cmd: 92  Size: 6",
                           "Cmd: 92  Size: 6  IP: 192 168 1 20",
                       }));
}

TEST(ParseHostAnswer, RejectedHeaderIsTracedAndNothingMore) {
  TestLauncher t;
  // The size bytes 0xFB, 0xFF read as a signed 16-bit value give -5, so the header is refused
  // after its own trace line.
  ParseHostAnswer(t.launcher, kName + Bytes({0x5C, 0, 0xFB, 0xFF, 1, 2, 3, 4}), kName.size());
  EXPECT_EQ(t.trace(), std::vector<std::string>{"Cmd: 92  Size:-5"});
}

TEST(ParseHostAnswer, DetailTracesOnlyAboveLevelFive) {
  TestLauncher t;
  // At level 5 the address is still read, but neither the header line nor the address line is
  // written.
  t.launcher.settings.trace_level = 5;
  const IPC_Address address =
      ParseHostAnswer(t.launcher, kName + Bytes({0x5C, 0, 4, 0, 1, 2, 3, 4}), kName.size());
  EXPECT_EQ(address.Valid, 1);
  EXPECT_TRUE(t.trace().empty());
}

TEST(ParseHostAnswer, CutAnswerIsReportedWhateverTheLevel) {
  TestLauncher t;
  t.launcher.settings.trace_level = 0;
  // Four header bytes and four address bytes make the 8 behind the name, while Size 6 needs 10, so
  // the answer is cut.
  ParseHostAnswer(t.launcher, kName + Bytes({0x5C, 0, 6, 0, 1, 2, 3, 4}), kName.size());
  EXPECT_EQ(t.trace(),
            std::vector<std::string>{"Answer too short: 8 bytes behind the name, Size 6"});
}

}  // namespace
}  // namespace olma
