#include "core/package_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/launcher.h"
#include "core/package_cipher.h"
#include "core/run_flag.h"
#include "core/text.h"

namespace olma {

void ValidateDescriptor(Launcher& launcher) {
  PackageState& package = launcher.package;
  package.file_length = 0;
  package.header = PackageHeader{};

  const std::string path = launcher.settings.akt_path + launcher.settings.descriptor_file_name;
  Files& files = launcher.platform.files;
  if (!files.FileExists(path)) {
    launcher.trace.Line("Filenotfound:" + path);
    return;
  }
  auto reader = files.OpenRead(path);
  if (!reader) {
    launcher.trace.Line("File not readable:" + path);
    return;
  }
  package.file_length = reader->Length();
  if (package.file_length > static_cast<std::int64_t>(kHeaderSize)) {
    std::array<std::uint8_t, kHeaderSize> bytes{};
    if (reader->Read(bytes.data(), bytes.size()) == bytes.size()) {
      package.header = ReadPackageHeader(bytes);
    }
  }
  const std::int64_t payload = package.header.payload_length;
  const std::int64_t header = kHeaderSize;
  launcher.trace.Line("Len of file:" + NumberText(package.file_length));
  launcher.trace.Line("Len of Struct:" + NumberText(payload));
  launcher.trace.Line("len of file - len of struct:" + NumberText(package.file_length - header));
  launcher.trace.Line("check (must be 0):" + NumberText(package.file_length - payload - header));
}

bool DescriptorIsValid(const Launcher& launcher) {
  return PackageIsValid(launcher.package.file_length, launcher.package.header);
}

void ShowDescriptorVerdict(Launcher& launcher) {
  launcher.platform.toolkit.HideForm(launcher.forms.frm2);
  launcher.platform.toolkit.MessageBox(
      "Wrong install.dat\nor no install.dat found\nInstallation aborted!", "Error",
      MessageBoxButtons::kOk);
  launcher.exit_status = kExitDescriptorVerdict;
  RequestQuit(launcher);
}

namespace {

// The progress form from its first appearance on, counting bytes of the package file.
void ShowUnpackProgress(Launcher& launcher) {
  ProgressForm& frm5 = launcher.forms.frm5;
  Toolkit& toolkit = launcher.platform.toolkit;
  frm5.RestoreDesign();
  toolkit.LoadForm(frm5);
  toolkit.ShowForm(frm5);
  frm5.pro1.SetRange(
      0, static_cast<int>(std::clamp<std::int64_t>(launcher.package.file_length - 10, 0,
                                                   std::numeric_limits<std::int32_t>::max())));
  frm5.tmr2.SetInterval(100);
  frm5.tmr2.SetEnabled(true);
}

// Read and written this many chunks at a time, so a large program costs few system calls.
constexpr std::size_t kChunksPerBlock = 32;

// Deciphers the payload chunk by chunk into the writer; the reason when it cannot.
std::optional<std::string> CopyPayload(Launcher& launcher, FileReader& source, FileWriter& target) {
  PackageState& package = launcher.package;
  const CipherKey key = PackagingKey();
  std::vector<std::uint8_t> block(kChunksPerBlock * kChunkSize);
  std::vector<std::uint8_t> plain(kChunksPerBlock * kChunkSize);

  // Every chunk is bound to the header as it stands in the file now.
  HeaderBytes header;
  if (source.Read(header.data(), header.size()) != header.size()) {
    return "install.dat ends inside its header";
  }
  package.read_position = kHeaderSize;
  std::uint32_t index = 0;
  PackageSalt salt{};
  while (true) {
    const std::int64_t left = package.file_length - package.read_position;
    const auto block_size = static_cast<std::size_t>(
        std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    if (source.Read(block.data(), block_size) != block_size) {
      return "install.dat ends early at byte" + NumberText(package.read_position);
    }
    std::size_t plain_size = 0;
    for (std::size_t at = 0; at < block_size; at += kChunkSize) {
      const std::size_t size = std::min(kChunkSize, block_size - at);
      // Every chunk names its place in the package, the last one as the last: a chunk moved
      // elsewhere, or a package cut short, is damage too.
      if (index == 0) std::copy_n(block.data(), salt.size(), salt.begin());
      const bool last =
          package.read_position + static_cast<std::int64_t>(size) == package.file_length;
      const CipherNonce expected = ChunkNonce(salt, index++, last);
      if (!std::equal(expected.begin(), expected.end(), block.data() + at)) {
        return "install.dat is damaged at byte" + NumberText(package.read_position);
      }
      const auto got = Decipher(std::span(block.data() + at, size), key, header,
                                std::span(plain.data() + plain_size, kChunkSize));
      if (!got) return "install.dat is damaged at byte" + NumberText(package.read_position);
      plain_size += *got;
      package.read_position += static_cast<std::int64_t>(size);
      if (package.read_position < package.file_length) launcher.platform.toolkit.DoEvents();
    }
    if (!target.Write(plain.data(), plain_size)) return "cannot write the setup program";
    if (package.read_position >= package.file_length) return std::nullopt;
  }
}

// Writes the whole setup program to the path while the progress form shows how far it got;
// the reason when it cannot.
std::optional<std::string> WriteSetupProgram(Launcher& launcher, const std::string& path,
                                             const std::string& source_path) {
  Files& files = launcher.platform.files;
  PackageState& package = launcher.package;
  auto target = files.OpenWrite(path);
  auto source = files.OpenRead(source_path);
  if (!target) return "Cannot write " + path;
  if (!source) return "Cannot read " + source_path;
  package.file_length = source->Length();
  if (package.header.payload_length + static_cast<std::int64_t>(kHeaderSize) !=
      package.file_length) {
    launcher.trace.Line("Wrong install.dat file!");
    return "install.dat no longer matches its header";
  }

  ShowUnpackProgress(launcher);
  std::optional<std::string> failure = CopyPayload(launcher, *source, *target);
  Toolkit& toolkit = launcher.platform.toolkit;
  toolkit.ShowForm(launcher.forms.frm1);
  toolkit.CloseForm(launcher.forms.frm5);
  if (!target->Close() && !failure) failure = "cannot write the setup program";
  if (!failure && !files.MakeExecutable(path)) failure = "cannot make the setup program executable";
  return failure;
}

}  // namespace

void UnpackSetupProgram(Launcher& launcher, const std::string& target_path,
                        const std::string& source_path) {
  Files& files = launcher.platform.files;
  // Written under another name and named install.exe only when whole and sound: a run ended
  // halfway leaves no setup program that could be started.
  const std::string partial_path = target_path + ".part";
  std::optional<std::string> failure = WriteSetupProgram(launcher, partial_path, source_path);
  if (!failure) {
    if (files.RenameFile(partial_path, target_path)) return;
    failure = "cannot name the setup program " + target_path;
  }
  launcher.trace.Line(*failure + ", " + target_path + " left empty");
  files.RemoveFile(partial_path);
  files.OpenWrite(target_path);
}

}  // namespace olma
