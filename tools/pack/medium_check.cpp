/*
 * Checks a medium folder the way the launcher will read it and gathers ok, warning and error
 * findings into one list. CheckMedium runs six checks in a fixed order, and each appends to a
 * shared Findings object; CheckMediumCommand prints the list and turns any error into exit status
 * 1. Files are found by listing folders and comparing names, so a name that matches only in
 * another letter case is reported rather than hidden by a folder that ignores case. The package is
 * read through InspectPackage, which also gives the start of the program for the Windows program
 * test.
 */
#include "medium_check.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "core/little_endian.h"
#include "core/settings.h"
#include "handoff/package_list.h"
#include "pack_commands.h"

namespace olma::pack {
namespace {

namespace fs = std::filesystem;

// Compared in decimal bytes: 4,700,000,000 fits, and one byte more draws the warning.
constexpr std::uint64_t kSingleLayerDvdBytes = 4'700'000'000;
// Enough of the program to hold the DOS header and, where it points, the PE signature.
constexpr std::size_t kProgramStartBytes = 64 * 1024;
// Offset of the 32-bit little-endian field in the DOS header that gives the position of the PE
// signature.
constexpr std::size_t kPeOffsetField = 0x3c;

// Where Locate found a file; exact turns false once any folder or file on the way matched only
// without letter case.
struct Located {
  fs::path path;
  bool exact = false;  // false: found only under another letter case
};

// Compares byte by byte with std::tolower, so only single-byte letters match across case; strings
// of different lengths never match.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A file of the medium by the name the launcher uses, relative to the folder ("/" or "\"
// between folders). Listed rather than opened: a folder that ignores letter case would
// hide a mismatch.
std::optional<Located> Locate(const fs::path& folder, const std::string& name) {
  // Starts at the folder itself, counted as exact until some part matches only by case.
  Located found{folder, true};
  std::size_t start = 0;
  // Splits name at each "/" or "\". The last part ends at name.size(), after which start passes
  // the end and the loop stops. Example: "Setup\Prog.exe" is looked up as "Setup" in the folder,
  // then as "Prog.exe" inside it.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    // Empty parts, from a leading, trailing or doubled separator, are skipped; an empty name
    // therefore leaves the folder itself, which the regular-file test rejects.
    if (part.empty()) continue;
    std::optional<fs::path> exact, other_case;
    std::error_code error;
    // A folder that cannot be listed ends the loop with no match, so the file counts as missing.
    for (fs::directory_iterator it(found.path, error), last; !error && it != last;
         it.increment(error)) {
      const std::string entry = it->path().filename().string();
      if (entry == part) exact = it->path();
      // An exact entry wins wherever it is listed; failing that, the first entry that matches
      // without case is kept.
      if (!exact && !other_case && SameNoCase(entry, part)) other_case = it->path();
    }
    if (!exact && !other_case) return std::nullopt;
    found.path = exact ? *exact : *other_case;
    found.exact = found.exact && exact.has_value();
  }
  // The last part must name a regular file; a folder by that name counts as missing.
  if (!fs::is_regular_file(found.path)) return std::nullopt;
  return found;
}

std::string CaseWarning(const std::string& name, const Located& found) {
  return name + " is named " + found.path.filename().string() +
         " on the medium: Linux and some media tell letter case apart";
}

// Reads the whole file as lines and drops one trailing carriage return from each, so CRLF and LF
// files give the same lines; a file that cannot be opened gives no lines.
std::vector<std::string> TextLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Example: a field holding 0x80 needs the bytes at 0x80 to 0x83 to read 'P', 'E', 0, 0.
bool IsWindowsProgram(const std::vector<std::uint8_t>& bytes) {
  // At least 0x40 bytes are needed so that the 4-byte offset field is present.
  if (bytes.size() < kPeOffsetField + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
  const std::uint32_t pe = LoadLittleEndian32(bytes.data() + kPeOffsetField);
  // pe <= size - 4 keeps all four signature bytes inside what was read. With only the first
  // kProgramStartBytes given, a signature beyond them counts as missing.
  return pe <= bytes.size() - 4 && bytes[pe] == 'P' && bytes[pe + 1] == 'E' && bytes[pe + 2] == 0 &&
         bytes[pe + 3] == 0;
}

// Keeps findings in the order they were added; Take moves the list out once, at the end of
// CheckMedium.
class Findings {
 public:
  void Ok(std::string text) { list_.push_back({Severity::kOk, std::move(text)}); }
  void Warning(std::string text) { list_.push_back({Severity::kWarning, std::move(text)}); }
  void Error(std::string text) { list_.push_back({Severity::kError, std::move(text)}); }
  std::vector<Finding> Take() { return std::move(list_); }

  // The file by its name: a warning when only its letter case differs, then what
  // missing says when it is not there at all.
  std::optional<Located> Find(const fs::path& folder, const std::string& name,
                              Severity missing_severity, const std::string& missing_text,
                              const std::string& what = {}) {
    // missing_text is added with the severity given, which is kOk for optional files. For a
    // case-only match, the warning puts the what prefix before the case message.
    auto found = Locate(folder, name);
    if (!found) {
      list_.push_back({missing_severity, missing_text});
    } else if (!found->exact) {
      Warning(what + CaseWarning(name, *found));
    }
    return found;
  }

 private:
  std::vector<Finding> list_;
};

// Data.dat is required; if it is missing or invalid, no more package findings follow.
void CheckPackage(const fs::path& folder, Findings& findings) {
  const auto found = findings.Find(folder, "Data.dat", Severity::kError,
                                   "Data.dat is missing: the launcher ends at once");
  if (!found) return;
  // InspectPackage reads and checks every chunk and keeps the first kProgramStartBytes of the
  // program for IsWindowsProgram.
  const PackageReport report = InspectPackage(found->path.string(), kProgramStartBytes);
  if (!report.problem.empty()) {
    findings.Error("Data.dat is not valid: " + report.problem);
    return;
  }
  findings.Ok("Data.dat: " + report.header.product + " version " + report.header.version +
              ", header and every chunk sound");
  // Only a warning: the package itself is sound, but what it holds may not start on Windows.
  if (!IsWindowsProgram(report.program_start)) {
    findings.Warning("the program in Data.dat is not a Windows program (no MZ/PE header)");
  }
}

void CheckPackageList(const fs::path& folder, Findings& findings) {
  // An absent list is only an ok finding.
  const auto list = findings.Find(folder, "FullInst.dat", Severity::kOk,
                                  "no FullInst.dat: no extra setup programs run");
  if (!list) return;
  // ReadPackageRecords gets lines already stripped of carriage returns; an empty result gives one
  // ok finding.
  const auto records = ReadPackageRecords(TextLines(list->path));
  if (records.empty()) findings.Ok("FullInst.dat names no program");
  for (const PackageRecord& record : records) {
    const std::string item = "FullInst.dat item " + record.program;
    // A bad flag is reported, and the program is still looked for.
    if (record.language_flag != "0" && record.language_flag != "1") {
      findings.Error(item + ": its flag is \"" + record.language_flag + "\", not 0 or 1");
    }
    // Program names are relative to the medium folder and may hold folder separators, which Locate
    // follows.
    const auto program = findings.Find(folder, record.program, Severity::kError,
                                       item + " is missing: the launcher skips it without a word",
                                       "FullInst.dat item ");
    // An ok only for an exact match; a case mismatch leaves just the warning from Find.
    if (program && program->exact) findings.Ok(item + " is present");
  }
}

// The two read-me files are errors when missing, the two guides only warnings.
void CheckDocuments(const fs::path& folder, Findings& findings) {
  struct Document {
    const char* name;
    Severity missing;
    const char* missing_text;
  };
  const Document documents[] = {
      {"Bitte_Lesen.pdf", Severity::kError, "the German read-me fails to open"},
      {"Please_Read.pdf", Severity::kError, "the English read-me fails to open"},
      {"Installation_GE.pdf", Severity::kWarning, "no German installation guide is opened"},
      {"Installation_EN.pdf", Severity::kWarning, "no English installation guide is opened"},
  };
  for (const Document& document : documents) {
    const auto found =
        findings.Find(folder, document.name, document.missing,
                      std::string(document.name) + " is missing: " + document.missing_text);
    // As above, a case-only match gets the warning and no ok.
    if (found && found->exact) findings.Ok(std::string(document.name) + " is present");
  }
}

// Without install.ini, the ok text itself states the value used when there is none.
void CheckInstallIni(const fs::path& folder, Findings& findings) {
  const auto found = findings.Find(folder, "install.ini", Severity::kOk,
                                   "no install.ini: Check_OS_Version = 1 (the operating "
                                   "system is checked)");
  if (!found) return;
  // Any value but 0 is reported as checked.
  const int value = CheckOsVersionOf(TextLines(found->path));
  findings.Ok("install.ini: Check_OS_Version = " + std::to_string(value) +
              (value == 0 ? " (the operating system is not checked)"
                          : " (the operating system is checked)"));
}

// The text after "FileVersion" in the program's version resource (UTF-16), or nothing.
std::optional<std::string> FileVersion(const fs::path& program) {
  // Loads the whole program and searches the raw bytes; no PE structure is parsed, so the first
  // "FileVersion" key anywhere in the file is used.
  std::ifstream in(program, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string key;
  // Builds the key in UTF-16 little-endian: each character followed by a zero byte, then a
  // two-byte zero terminator.
  for (const char c : std::string("FileVersion")) key += {c, '\0'};
  key += std::string(2, '\0');
  const auto at = bytes.find(key);
  if (at == std::string::npos) return std::nullopt;
  std::size_t pos = at + key.size();
  // The value starts on a 32-bit boundary of the resource.
  while (pos + 1 < bytes.size() && bytes[pos] == '\0' && bytes[pos + 1] == '\0') pos += 2;
  std::string value;
  // Takes characters while the high byte is zero and the low byte is not, so the value ends at its
  // terminator or at any character above 255. Example: bytes 31 00 2E 00 32 00 00 00 give "1.2".
  for (; pos + 1 < bytes.size() && bytes[pos + 1] == '\0' && bytes[pos] != '\0'; pos += 2) {
    value += bytes[pos];
  }
  // A key followed by no characters counts as no version.
  if (value.empty()) return std::nullopt;
  return value;
}

// Uses Locate directly because a missing Windows launcher is only a warning when the Linux
// launcher olma-setup is there, and an error otherwise.
void CheckLauncher(const fs::path& folder, Findings& findings) {
  const auto found = Locate(folder, "olma-setup.exe");
  if (!found) {
    if (Locate(folder, "olma-setup")) {
      findings.Warning("olma-setup.exe is missing; the medium holds the Linux launcher olma-setup");
    } else {
      findings.Error("olma-setup.exe is missing: the medium has no launcher");
    }
    return;
  }
  // A case mismatch is only warned about; the version is still read.
  if (!found->exact) findings.Warning(CaseWarning("olma-setup.exe", *found));
  const auto version = FileVersion(found->path);
  if (!version) {
    findings.Warning("olma-setup.exe carries no version resource: its revision is unknown");
    return;
  }
  findings.Ok("olma-setup.exe: revision " + version->substr(version->rfind('.') + 1) +
              " (file version " + *version + ")");
}

// Sums the regular files in all subfolders; a folder that cannot be read ends the walk with the
// sum reached so far.
void CheckSize(const fs::path& folder, Findings& findings) {
  std::uint64_t total = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), last; !error && it != last;
       it.increment(error)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error)) total += it->file_size(size_error);
  }
  const std::string size = std::to_string(total) + " bytes";
  // Too large is only a warning, since the medium may be something other than a DVD.
  if (total > kSingleLayerDvdBytes) {
    findings.Warning("the medium holds " + size + ", more than a single-layer DVD (4.7 GB)");
  } else {
    findings.Ok("the medium holds " + size + " and fits a single-layer DVD (4.7 GB)");
  }
}

// Prefix of each printed line; "?" only for a value outside the three enumerators.
const char* Prefix(Severity severity) {
  switch (severity) {
    case Severity::kOk:
      return "ok";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  return "?";
}

}  // namespace

// When the path is no folder, this stops after a single error; otherwise the six checks run in
// this order.
std::vector<Finding> CheckMedium(const std::string& folder) {
  Findings findings;
  std::error_code error;
  // The error-code form does not throw, and a path that cannot be examined counts as no folder.
  if (!fs::is_directory(folder, error)) {
    findings.Error(folder + " is not a folder");
    return findings.Take();
  }
  CheckPackage(folder, findings);
  CheckPackageList(folder, findings);
  CheckDocuments(folder, findings);
  CheckInstallIni(folder, findings);
  CheckLauncher(folder, findings);
  CheckSize(folder, findings);
  return findings.Take();
}

// Prints every finding before choosing the exit status.
int CheckMediumCommand(const std::string& folder) {
  bool has_error = false;
  for (const Finding& finding : CheckMedium(folder)) {
    std::printf("%s: %s\n", Prefix(finding.severity), finding.text.c_str());
    // A single error anywhere makes the status kExitFailed; warnings leave it kExitOk.
    has_error = has_error || finding.severity == Severity::kError;
  }
  return has_error ? kExitFailed : kExitOk;
}

}  // namespace olma::pack
