#pragma once

#include <string>
#include <vector>

#include "platform/firewall.h"

namespace olma::testing {

// A firewall that notes its calls in a log it shares (with scripted sockets, say), so that
// their order against the other calls shows.
class FakeFirewall : public Firewall {
 public:
  explicit FakeFirewall(std::vector<std::string>& log) : log_(log) {}

  bool MayChangeRules() override { return elevated; }
  bool AddInboundUdpRule(const std::string& name, std::uint16_t local_port,
                         std::string& reason) override {
    log_.push_back("firewall add " + name + " UDP " + std::to_string(local_port));
    if (!adds) reason = "access denied";
    return adds;
  }
  bool RemoveRule(const std::string& name, std::string& reason) override {
    log_.push_back("firewall remove " + name);
    if (!removes) reason = "access denied";
    return removes;
  }

  bool elevated = true;
  bool adds = true;
  bool removes = true;

 private:
  std::vector<std::string>& log_;
};

}  // namespace olma::testing
