#pragma once

#include <cstdint>
#include <string_view>

namespace olma {

// A dotted IPv4 text as the classic inet_addr reads it: one to four parts, each decimal,
// octal (leading 0) or hexadecimal (leading 0x); the last part fills the bytes that remain
// ("10.1" is 10.0.0.1). The text ends at a NUL and may go on after white space. Gives the address
// in network byte order, or kInaddrNone (which "255.255.255.255" also gives).
std::uint32_t ParseInetAddr(std::string_view text);

}  // namespace olma
