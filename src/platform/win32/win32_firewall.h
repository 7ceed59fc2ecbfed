#pragma once

#include "platform/firewall.h"

namespace olma {

// The Windows firewall through its COM policy (INetFwPolicy2); rules name the running
// program. Each call starts COM for itself and ends it again.
class Win32Firewall : public Firewall {
 public:
  bool MayChangeRules() override;
  bool AddInboundUdpRule(const std::string& name, std::uint16_t local_port,
                         std::string& reason) override;
  bool RemoveRule(const std::string& name, std::string& reason) override;
};

}  // namespace olma
