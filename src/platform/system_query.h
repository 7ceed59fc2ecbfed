#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace olma {

// Any operation of the management service that fails: the service cannot be reached, a
// query fails, a property cannot be read. what() says why in one line.
class SystemQueryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One object of a query's answer.
class SystemObject {
 public:
  virtual ~SystemObject() = default;
  // The named property as text. Throws SystemQueryError.
  virtual std::string Text(std::string_view property) const = 0;
  // The named property as a whole number. Throws SystemQueryError.
  virtual std::int64_t Number(std::string_view property) const = 0;
};

// The system's management service (WMI) as the launcher asks it about the computer.
class SystemQuery {
 public:
  virtual ~SystemQuery() = default;
  // Obtains the service named by the moniker; every query runs on the service obtained
  // last. Throws SystemQueryError.
  virtual void Connect(std::string_view moniker) = 0;
  // Runs a query ("Select * from Win32_OperatingSystem") and returns its objects.
  // Throws SystemQueryError, also when no service has been obtained.
  virtual std::vector<std::unique_ptr<SystemObject>> ExecQuery(std::string_view query) = 0;
};

}  // namespace olma
