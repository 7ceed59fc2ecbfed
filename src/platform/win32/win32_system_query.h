#pragma once

#include "platform/system_query.h"
#include "platform/win32/win32_com.h"

struct IWbemServices;

namespace olma {

// The management service itself (WMI through COM): a locator connects to the namespace
// that the moniker names, with the impersonation it asks for, and queries run in WQL.
class Win32SystemQuery : public SystemQuery {
 public:
  Win32SystemQuery();
  ~Win32SystemQuery() override;
  Win32SystemQuery(const Win32SystemQuery&) = delete;
  Win32SystemQuery& operator=(const Win32SystemQuery&) = delete;

  void Connect(std::string_view moniker) override;
  std::vector<std::unique_ptr<SystemObject>> ExecQuery(std::string_view query) override;

 private:
  bool com_started_ = false;
  ComRef<IWbemServices> services_;
};

}  // namespace olma
