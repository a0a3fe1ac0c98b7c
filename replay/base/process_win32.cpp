// This process and this computer as Windows tells them.

#include "replay/base/process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <process.h>

#include <bit>

#include "replay/base/encoding.h"

namespace vehisect {

unsigned long ThisProcess() {
  return static_cast<unsigned long>(_getpid());
}

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  // A failed query or an empty mask gives 1, so the result is never 0; mask 0b1011 gives popcount
  // 3.
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
}

std::string HostName() {
  wchar_t name[256];
  DWORD size = 256;
  // On success `size` is set to the characters written without the terminating null, so the view
  // ends exactly at the name.
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
  return Utf8FromUtf16(std::wstring_view(name, size));
}

std::string MachineId() {
  wchar_t guid[64];
  // RegGetValueW takes the buffer's size in bytes, not characters; RRF_SUBKEY_WOW6464KEY reads the
  // 64-bit registry view even from a 32-bit process.
  DWORD size = sizeof guid;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, guid, &size) != ERROR_SUCCESS) {
    return "";
  }
  return Utf8FromUtf16(guid);
}

// Windows has no boot id; ProcessStart gives a time of day, which tells boots apart.
std::string BootId() {
  return "";
}

std::uint64_t ProcessStart(unsigned long process) {
  const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  DWORD code = 0;
  // A handle may still open for a process that has ended; its exit code then differs from
  // STILL_ACTIVE and 0 is returned.
  const bool running = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE &&
                       GetProcessTimes(handle, &created, &exited, &kernel, &user);
  CloseHandle(handle);
  // The two FILETIME halves make one count of 100-nanosecond intervals since 1601.
  return running ? (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime : 0;
}

std::string ProcessNamespace() { return ""; }

}  // namespace vehisect
