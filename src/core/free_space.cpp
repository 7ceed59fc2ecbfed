// The disk space verdict: the product needs 1.52 GB on the drive of its folder.
#include <cstdint>

#include "core/launcher.h"
#include "core/pass_steps.h"

namespace olma {
namespace {

constexpr std::int64_t kNeededBytes = 1'520'000'000;

// bytes / divisor in hundredths, rounded half away from zero.
std::int64_t Hundredths(std::int64_t bytes, std::uint64_t divisor_of_hundredths) {
  const std::uint64_t magnitude =
      bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
  const std::uint64_t rounded = magnitude / divisor_of_hundredths +
                                (magnitude % divisor_of_hundredths * 2 >= divisor_of_hundredths);
  return bytes < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

std::string DecimalText(std::int64_t hundredths) {
  const std::int64_t whole = hundredths / 100;
  const std::int64_t fraction = hundredths < 0 ? -(hundredths % 100) : hundredths % 100;
  const std::string sign = hundredths < 0 && whole == 0 ? "-" : "";
  return sign + std::to_string(whole) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

// The amount in the largest unit that shows at least 1 once rounded; also traced.
std::string FreeSpaceText(Trace& trace, std::int64_t bytes) {
  const std::int64_t gigabytes = Hundredths(bytes, 10'000'000);
  const std::int64_t megabytes = Hundredths(bytes, 10'000);
  const std::int64_t kilobytes = Hundredths(bytes, 10);
  if (gigabytes >= 100) {
    trace.Line("free Space=" + DecimalText(gigabytes) + " GB");
    return DecimalText(gigabytes) + " GB";
  }
  if (megabytes >= 100) {
    trace.Line("free Space=" + DecimalText(megabytes) + " MB");
    return DecimalText(megabytes) + " mB";
  }
  trace.Part("free Space=" + DecimalText(kilobytes));
  trace.Line("kB");
  return DecimalText(kilobytes) + " kB";
}

}  // namespace

bool CheckFreeSpace(Launcher& launcher) {
  const std::optional<std::int64_t> free_space = launcher.checks.free_space;
  // Space that could not be measured is not checked (the measurement has said so).
  if (!free_space || *free_space > kNeededBytes) return true;

  const std::string amount = FreeSpaceText(launcher.trace, *free_space);
  launcher.platform.toolkit.HideForm(launcher.forms.frm2);
  std::string message =
      "Free Disk space is less then 1.5 gByte\n"
      "OLMA needs 1.52 GB free space on HardDisk,\n"
      "and additional free space of 2.2GB to \n"
      "install all testmaterial.\n";
  if (!amount.empty()) message += "Free Space is:" + amount;
  launcher.platform.toolkit.MessageBox(message, "Disk Space too small", MessageBoxButtons::kOk);
  return false;
}

}  // namespace olma
