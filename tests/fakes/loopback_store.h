#pragma once

#include <string>

namespace olma::testing {

// An HKLM.reg whose product key names a fixed loopback host, followed by more value lines
// of that key. A launcher run on it never searches the machine's own network.
inline std::string LoopbackHostStore(const std::string& more_values = "") {
  return "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
         "\"IP\"=\"127.0.0.1\"\r\n" +
         more_values;
}

}  // namespace olma::testing
