// The common controls' library is no known DLL: imported the usual way, Windows would look
// for it beside the program before its own folder. The launcher imports it by hand instead:
// the import slot that the toolkit's call goes through names a function here, which loads
// the library at the first call, after the launcher has limited the DLL search to the system
// folder (and to the version its manifest names).
#include "platform/win32/win32_api.h"
// The controls' declarations need the basic types first.
#include <commctrl.h>

namespace olma {
namespace {

using InitCall = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

BOOL WINAPI InitCommonControlsFromSystem(const INITCOMMONCONTROLSEX* controls) {
  static const InitCall call = [] {
    const HMODULE library = LoadLibraryW(L"comctl32.dll");
    return library == nullptr ? nullptr
                              : reinterpret_cast<InitCall>(reinterpret_cast<void*>(
                                    GetProcAddress(library, "InitCommonControlsEx")));
  }();
  return call != nullptr && call(controls);
}

}  // namespace
}  // namespace olma

// The import slot of InitCommonControlsEx, under the name the compiler gives it (32-bit
// names carry the size of the arguments).
#ifdef _WIN64
extern "C" olma::InitCall olma_init_common_controls_slot __asm__("__imp_InitCommonControlsEx");
#else
extern "C" olma::InitCall olma_init_common_controls_slot __asm__("__imp__InitCommonControlsEx@4");
#endif
olma::InitCall olma_init_common_controls_slot = olma::InitCommonControlsFromSystem;
