/*
 * Checks a folder name against the work-folder pattern, part by part.
 */
#include "platform/common/work_folder_name.h"

#include <algorithm>

namespace olma {

bool IsWorkFolderName(std::string_view name, std::size_t random_size, std::string_view alphabet) {
  if (!name.starts_with(kWorkFolderPrefix)) return false;
  name.remove_prefix(kWorkFolderPrefix.size());
  const auto dash = name.find('-');
  // The first dash ends the process number. A name with no dash, or with an empty number, is
  // rejected.
  if (dash == 0 || dash == std::string_view::npos) return false;
  const std::string_view pid = name.substr(0, dash);
  const std::string_view random = name.substr(dash + 1);
  // With random_size 4 and an alphabet holding a, b, 1 and 2, "olma-setup.1234-ab12" passes, while
  // "olma-setup.12x4-ab12" fails on its number.
  return std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         random.size() == random_size && std::all_of(random.begin(), random.end(), [&](char c) {
           return alphabet.find(c) != std::string_view::npos;
         });
}

}  // namespace olma
