/*
 * Finds processes by scanning a system-wide snapshot, and translates paths through an export that
 * only Wine's kernel32 has.
 */
#include "ProgramDriver.h"

#include <tlhelp32.h>

namespace test {

std::vector<ProcessEntry> ProcessesNamed(const char* exeName) {
  std::vector<ProcessEntry> found;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // A failed snapshot looks to the caller like no match.
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 pe{};
  // Process32First fails unless dwSize is set beforehand.
  pe.dwSize = sizeof pe;
  for (BOOL ok = ::Process32First(snap, &pe); ok; ok = ::Process32Next(snap, &pe))
    if (_stricmp(pe.szExeFile, exeName) == 0)
      found.push_back({pe.th32ProcessID, pe.th32ParentProcessID});
  ::CloseHandle(snap);
  return found;
}

std::string WindowsPathOf(const std::string& unixPath) {
  using ToDos = WCHAR*(CDECL*)(const char*);
  auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  // Null here means real Windows, where the path is already usable.
  if (!toDos) return unixPath;
  // Wine allocates the result on the process heap; it is freed below, once converted.
  WCHAR* wide = toDos(unixPath.c_str());
  if (!wide) return unixPath;
  char path[MAX_PATH * 2] = "";
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, nullptr, nullptr);
  ::HeapFree(::GetProcessHeap(), 0, wide);
  return path;
}

}  // namespace test
