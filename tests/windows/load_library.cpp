// Loads the DLL named on its command line the way a program without protection does, from
// the search path that begins with the program's own folder: shows that a planted DLL of
// that name would be loaded there. Exit status 0 when it was loaded.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  return LoadLibraryW(argv[1]) != nullptr ? 0 : 1;
}
