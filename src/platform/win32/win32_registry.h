#pragma once

#include <memory>

#include "platform/registry.h"

namespace olma {

// HKEY_LOCAL_MACHINE itself. The launcher has always been a 32-bit program, so its values and
// the product's live in the 32-bit view (WOW6432Node on 64-bit Windows), where the product
// looks for them; the other view is the 64-bit one, which 32-bit Windows lacks.
class Win32Registry : public Registry {
 public:
  Win32Registry();
  ~Win32Registry() override;
  Win32Registry(const Win32Registry&) = delete;
  Win32Registry& operator=(const Win32Registry&) = delete;

  std::optional<std::string> ReadText(std::string_view key, std::string_view name) override;
  bool WriteText(std::string_view key, std::string_view name, std::string_view value) override;
  bool WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) override;
  std::vector<std::string> ListSubkeys(std::string_view key) override;
  bool DeleteKey(std::string_view key) override;
  Registry* OtherView() override { return other_view_.get(); }

 private:
  // view is KEY_WOW64_64KEY or KEY_WOW64_32KEY.
  explicit Win32Registry(unsigned long view);

  bool WriteValue(std::string_view key, std::string_view name, unsigned long type, const void* data,
                  unsigned long size);

  unsigned long view_;
  std::unique_ptr<Win32Registry> other_view_;
};

}  // namespace olma
