#include "handoff/read_me.h"

#include "core/launcher.h"
#include "handoff/run_program.h"

namespace olma {
namespace {

constexpr char kReadMeBatchName[] = "st.bat";

std::string ReadMeName(const Launcher& launcher) {
  return launcher.forms.frm1.cb1.list_index == 0 ? "Bitte_Lesen.pdf" : "Please_Read.pdf";
}

}  // namespace

void OpenReadMe(Launcher& launcher, const std::string& work_folder, const std::string& akt_path) {
  Files& files = launcher.platform.files;
  const std::string document = akt_path + ReadMeName(launcher);
  const std::string batch_path = work_folder + kReadMeBatchName;
  const DocumentBatch written =
      launcher.platform.processes.WriteDocumentBatch(batch_path, document);
  if (written == DocumentBatch::kNotCarried) {
    launcher.trace.Line("st.bat cannot name " + document + "; opened directly by the shell");
    if (!launcher.platform.shell.OpenDocument(document)) {
      launcher.trace.Line("The shell could not open " + document);
    }
    return;
  }
  if (!files.FileExists(batch_path)) return;
  // Quoted whatever the path holds: the command interpreter runs the line it is given.
  RunProgram(launcher, '"' + batch_path + '"', akt_path, 0, launcher.forms.frm1);
  // Gone again, so that the work folder can go.
  files.RemoveFile(batch_path);
}

}  // namespace olma
