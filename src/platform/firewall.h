#pragma once

#include <cstdint>
#include <string>

namespace olma {

// The computer's firewall, as far as the launcher has to open it for the answers to its
// discovery broadcasts.
class Firewall {
 public:
  virtual ~Firewall() = default;

  // Whether this run may change the firewall's rules (it runs elevated).
  virtual bool MayChangeRules() = 0;

  // Lets datagrams in to the running program's own UDP port: an inbound rule of that name
  // for this program, from the local subnet only, in every profile. A rule of the same name
  // (left by a run that was killed) is replaced, never doubled. False with the reason when
  // it cannot be added.
  virtual bool AddInboundUdpRule(const std::string& name, std::uint16_t local_port,
                                 std::string& reason) = 0;

  // Removes every rule of that name; false with the reason when that fails.
  virtual bool RemoveRule(const std::string& name, std::string& reason) = 0;
};

}  // namespace olma
