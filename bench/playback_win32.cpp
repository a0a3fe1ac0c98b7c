// vehisect-playback for Windows: plays a replay's race in the Win32 "Choose vehicles" dialog
// at 8x, as a player would with ] and Space on the trackbar, for a few seconds of the clock,
// and tells the frames drawn a second and the processor time taken, of one core.
// Usage: vehisect-playback REPLAY

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "replay/base/system_files.h"
#include "replay/run/listing.h"
#include "window/boxes_win32.h"
#include "window/sentences.h"

namespace {

std::atomic<int> frames{0};

// Counts the race's picture drawn: the dialog draws it on WM_DRAWITEM from its owner-drawn
// control, the only one of the dialog.
LRESULT CALLBACK CountFrames(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_DRAWITEM) ++frames;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

double ProcessorSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double Now() { return static_cast<double>(GetTickCount64()) / 1000; }

// Plays the race in the dialog once it shows, prints what it measured, and closes it.
void Measure(std::size_t vehicles) {
  HWND dialog = nullptr;
  for (int i = 0; i < 1000 && (dialog == nullptr || !IsWindowVisible(dialog)); ++i, Sleep(10)) {
    dialog = FindWindowW(L"#32770", L"Vehisect");
  }
  const HWND slider = FindWindowExW(dialog, nullptr, TRACKBAR_CLASSW, nullptr);
  if (slider == nullptr) {
    std::fprintf(stderr, "vehisect-playback: no dialog with a timeline\n");
    std::exit(1);
  }
  Sleep(500);
  PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(slider), TRUE);
  for (int i = 0; i < 3; ++i) PostMessageW(slider, WM_CHAR, L']', 0);
  PostMessageW(slider, WM_KEYDOWN, VK_SPACE, 0);
  Sleep(100);
  frames = 0;
  double cpu = ProcessorSeconds(), start = Now();
  Sleep(5000);
  const double wall = Now() - start, used = ProcessorSeconds() - cpu;
  std::printf("playing %zu vehicles at 8x: %.1f frames a second, %.0f %% of one core (%.1f s of the clock)\n",
              vehicles, frames / wall, 100 * used / wall, wall);
  PostMessageW(slider, WM_KEYDOWN, VK_SPACE, 0);
  Sleep(100);
  cpu = ProcessorSeconds();
  Sleep(2000);
  std::printf("paused: %.0f %% of one core\n", 100 * (ProcessorSeconds() - cpu) / 2);
  std::fflush(stdout);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vehisect-playback REPLAY\n");
    return 2;
  }
  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::filesystem::path replay = argv[1];
  const vehisect::ReplayListing listing = vehisect::ListReplay(vehisect::SystemFiles(), replay, replay.parent_path());
  const vehisect::VehicleChoice choice = vehisect::ChoiceOf(replay, listing);
  const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CountFrames, nullptr, GetCurrentThreadId());
  std::thread measure(Measure, choice.rows.size());
  ShowVehicleDialog(nullptr, choice);
  measure.join();
  UnhookWindowsHookEx(hook);
  return 0;
}
