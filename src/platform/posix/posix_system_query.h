#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/posix/live_system.h"
#include "platform/posix/system_answers.h"
#include "platform/system_query.h"

namespace olma {

// The management service of the machine folder: system.json there answers when it exists,
// else the running Linux system does. A system.json that cannot be read or understood
// makes the service unreachable.
class PosixSystemQuery : public SystemQuery {
 public:
  explicit PosixSystemQuery(std::string machine_folder,
                            std::function<LiveSystemFacts()> live = GatherLiveSystemFacts)
      : machine_folder_(std::move(machine_folder)), live_(std::move(live)) {}

  // One machine, one namespace: the moniker names nothing else to choose.
  void Connect(std::string_view moniker) override;
  std::vector<std::unique_ptr<SystemObject>> ExecQuery(std::string_view query) override;

 private:
  std::string machine_folder_;
  std::function<LiveSystemFacts()> live_;
  std::optional<SystemAnswers> answers_;
};

}  // namespace olma
