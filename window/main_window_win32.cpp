/*
 * Builds the program's window with the plain Win32 API and serves the shared flow through the
 * FlowWindow calls. Create registers the class and creates the window with `this` as its creation
 * parameter; WindowProc binds that pointer and routes every message to HandleMessage, which hands
 * work to the On* methods and to flow_. A run's thread reaches the window's thread only through
 * Post, which puts a heap task in a kRunTask message; OnRunTask runs and frees it, and OnNcDestroy
 * frees any left over. The taskbar button mirrors the progress bar, and failed_ chooses its error
 * colour until SetBusy(false) ends the run.
 */
#include "window/main_window_win32.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "window/boxes_win32.h"
#include "window/dialogs_win32.h"
#include "window/win32.h"
#include "window/texts.h"

namespace {

// StartPosition also looks windows up by this name, to count those already open.
constexpr wchar_t kClassName[] = L"Vehisect.MainWindow";
// The window's controls.
enum Control : int { kOpenButton = 101, kRecordPtr, kProgressBar, kChooseVehicles, kWaiting };
// Posted once the window is up, for what the program was started with.
constexpr UINT kShown = WM_APP + 1;
// Posted by the thread of a run: a task for the window's thread, owned by the message.
constexpr UINT kRunTask = WM_APP + 2;
// No thick frame and no maximize box, so the window keeps the size ApplyLayout gives it;
// ApplyLayout passes these same styles to AdjustWindowRectExForDpi so that the client area comes
// out as laid out.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// WS_EX_ACCEPTFILES makes the shell send WM_DROPFILES for files dropped on the window.
constexpr DWORD kExStyle = WS_EX_ACCEPTFILES;

// The flow's texts are UTF-8; every API call takes UTF-16.
namespace texts = vehisect::texts;

// Wide enough for the title beside the caption's icon and buttons, the caption's font taken as
// large as the message font selected into `dc` at least.
LONG TitleWidth(HDC dc, UINT dpi) {
  // The text's width plus two small icons (the caption's icon with room beside it) and four
  // caption-button widths, all at the window's DPI.
  return TextSize(dc, Widen(texts::kTitle).c_str()).cx + 2 * GetSystemMetricsForDpi(SM_CXSMICON, dpi) +
         4 * GetSystemMetricsForDpi(SM_CXSIZE, dpi);
}

}  // namespace

// No window exists yet; the replays wait in the flow until Create posts kShown.
MainWindow::MainWindow(vehisect::FileSystem& files, std::vector<std::filesystem::path> replays, bool chooseVehicles)
    : flow_(*this, files) {
  flow_.StartWith(std::move(replays), chooseVehicles);
}

MainWindow::~MainWindow() {
  // OnNcDestroy sets hwnd_ to null, so a window the user already closed is not destroyed twice.
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

MainWindowLayout MainWindow::LayoutFor(UINT dpi) {
  const UniqueFont font = MessageFont(dpi);
  const ScreenDc dc;
  const Selected selected(dc.get(), font.get());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.get(), &metrics);
  // The window was drawn in twips for an 8-point font 13 pixels high at 96 DPI; a larger
  // system font makes it larger alike.
  const double scale = std::max(1.0, metrics.tmHeight * 96.0 / (13.0 * dpi));
  // 1440 twips to the inch: at 96 DPI and scale 1, px(1215) = 1215 × 96 / 1440 = 81 pixels.
  const auto px = [&](int twips) { return static_cast<LONG>(std::lround(twips * scale * dpi / 1440.0)); };
  const LONG pad = metrics.tmAveCharWidth;
  // Wide enough for either caption of the button, and for the check box's text beside its box.
  const LONG open = TextSize(dc.get(), Widen(texts::WithoutKey(texts::kOpenKey)).c_str()).cx;
  const LONG working = TextSize(dc.get(), Widen(texts::kWorking).c_str()).cx;
  const SIZE recordPtrText = TextSize(dc.get(), Widen(texts::WithoutKey(texts::kRecordPtrKey)).c_str());
  const SIZE chooseVehiclesText = TextSize(dc.get(), Widen(texts::WithoutKey(texts::kChooseVehiclesKey)).c_str());
  const LONG box = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi);
  // Sized for the wider of both captions, so the button keeps its size when the flow switches
  // between them.
  const LONG buttonWidth = std::max({px(1215), open + 4 * pad, working + 4 * pad});
  const LONG buttonHeight = std::max(px(495), metrics.tmHeight + 2 * pad);
  const LONG checkWidth = std::max({px(1775), box + pad + recordPtrText.cx + pad, box + pad + chooseVehiclesText.cx + pad});
  const LONG checkHeight = std::max({px(195), metrics.tmHeight + 2, box + 2});

  MainWindowLayout layout{};
  const LONG margin = px(60);
  // The widest of the drawn width, the check boxes with a margin on each side, the button with its
  // side spaces, and the title.
  layout.client.cx =
      std::max({px(1860), margin + checkWidth + margin, px(360) + buttonWidth + px(285), TitleWidth(dc.get(), dpi)});
  // Centred, though never closer to the left than the drawn offset.
  const LONG buttonLeft = std::max(px(360), (layout.client.cx - buttonWidth) / 2);
  layout.openButton = {buttonLeft, px(120), buttonLeft + buttonWidth, px(120) + buttonHeight};
  // The bar goes at its drawn place, or lower if a large font has pushed the button's bottom down.
  const LONG barTop = std::max(px(720), layout.openButton.bottom + px(105));
  layout.progressBar = {margin, barTop, layout.client.cx - margin, barTop + px(120)};
  const LONG middle = (layout.progressBar.top + layout.progressBar.bottom) / 2;
  // One text line, centred on the bar's middle, so that swapping bar and label in ShowWaiting
  // keeps the row where it was.
  layout.waiting = {margin, middle - metrics.tmHeight / 2 - 1, layout.client.cx - margin, middle + metrics.tmHeight / 2 + 2};
  const LONG checkTop = std::max(px(940), layout.progressBar.bottom + px(100));
  layout.recordPtrBox = {margin, checkTop, margin + checkWidth, checkTop + checkHeight};
  // "Choose vehicles" takes one row more below it, and the window grows by that row.
  const LONG row = checkHeight + px(40);
  layout.chooseVehiclesBox = {margin, checkTop + row, margin + checkWidth, checkTop + row + checkHeight};
  // The extra row is added last; at 96 DPI and scale 1 with 15-pixel check rows, row = 15 + px(40)
  // = 15 + 3 = 18.
  layout.client.cy = std::max(px(1200), layout.recordPtrBox.bottom + px(65)) + row;
  return layout;
}

POINT MainWindow::StartPosition() {
  // Several replays opened at once by the right-click verb each get a window: none may hide
  // another.
  RECT first{};
  int open = 0;
  // FindWindowExW walks the top-level windows of the class; the first one found sets the origin,
  // and the loop counts all of them.
  for (HWND other = nullptr; (other = FindWindowExW(nullptr, other, kClassName, nullptr)) != nullptr; ++open) {
    if (open == 0) GetWindowRect(other, &first);
  }
  // CW_USEDEFAULT lets the system place the first window.
  if (open == 0) return {CW_USEDEFAULT, CW_USEDEFAULT};
  const int step = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  // With two windows already open, the new one starts two steps right of and below the first
  // found.
  return {first.left + open * step, first.top + open * step};
}

bool MainWindow::Create(int show) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"IDI_ICON1");
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when a second window registers again

  {
    const Placing placing;
    const POINT at = StartPosition();
    // `this` travels as lpCreateParams, so WindowProc can bind the object at WM_NCCREATE, before
    // WM_CREATE runs OnCreate.
    if (CreateWindowExW(kExStyle, kClassName, Widen(texts::kTitle).c_str(), kStyle, at.x, at.y, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, instance, this) == nullptr) {
      return false;
    }
  }
  // Set only after creation succeeds, so a task posted before this is deleted by Post rather than
  // sent.
  postTo_ = hwnd_;
  ShowWindow(hwnd_, show);
  UpdateWindow(hwnd_);
  // Posted after the window is shown and painted, so the flow starts its replays with the window
  // on the screen.
  if (flow_.startPending()) PostMessageW(hwnd_, kShown, 0, 0);
  return true;
}

int MainWindow::Run(int show) {
  // Only a window started by Run quits the loop when it is destroyed; see OnDestroy.
  endsProgram_ = true;
  if (!Create(show)) return 1;
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on error; either one ends the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab and the arrow keys move between the controls, Space presses the focused one.
    if (hwnd_ != nullptr && IsDialogMessageW(hwnd_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The quit's exit code, as PostQuitMessage set it.
  return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE is the first message that carries the creation parameters; anything earlier has no
  // object yet and goes to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* form = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return form->HandleMessage(message, wparam, lparam);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // Returning -1 makes CreateWindowExW fail, so Create returns false.
      return OnCreate() ? 0 : -1;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY:
      OnNcDestroy();
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case kShown:
      flow_.Shown();
      return 0;
    case kRunTask:
      OnRunTask(reinterpret_cast<std::function<void()>*>(lparam));
      return 0;
    case WM_KEYDOWN:
      // With IsDialogMessageW in the loop, Escape mostly arrives as IDCANCEL in OnCommand instead.
      if (wparam == VK_ESCAPE) flow_.Stop();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

bool MainWindow::OnCreate() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The children are made at zero size; ApplyLayout sizes and places them once their font is
  // known.
  const auto child = [&](const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  };
  openButton_ = child(L"BUTTON", Widen(texts::kOpenKey).c_str(), WS_TABSTOP | BS_DEFPUSHBUTTON, kOpenButton);
  progressBar_ = child(PROGRESS_CLASSW, L"", 0, kProgressBar);
  waiting_ = child(L"STATIC", Widen(texts::kWaitingForRun).c_str(), SS_CENTER | SS_NOTIFY | SS_NOPREFIX, kWaiting);
  // Hidden until ShowWaiting names a folder.
  ShowWindow(waiting_, SW_HIDE);
  recordPtrBox_ = child(L"BUTTON", Widen(texts::kRecordPtrKey).c_str(), WS_TABSTOP | BS_AUTOCHECKBOX, kRecordPtr);
  chooseVehiclesBox_ = child(L"BUTTON", Widen(texts::kChooseVehiclesKey).c_str(), WS_TABSTOP | BS_AUTOCHECKBOX, kChooseVehicles);
  if (openButton_ == nullptr || progressBar_ == nullptr || recordPtrBox_ == nullptr || chooseVehiclesBox_ == nullptr) return false;
  SendMessageW(progressBar_, PBM_SETRANGE32, 0, 100);
  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance, nullptr);
  for (const auto& [control, text] : {std::pair{recordPtrBox_, texts::kRecordPtrTooltip},
                                      std::pair{chooseVehiclesBox_, texts::kChooseVehiclesTooltip},
                                      std::pair{waiting_, ""}}) {
    // Without a tool tip control the window still works, only without tips.
    if (tooltip_ == nullptr) break;
    // The waiting label starts with an empty tip; ShowWaiting fills in the folder.
    SetTip(tooltip_, hwnd_, control, Widen(text), true);
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  ApplyLayout(GetDpiForWindow(hwnd_));
  SetFocus(openButton_);
  return true;
}

void MainWindow::ApplyLayout(UINT dpi) {
  // font_ holds the font the controls are told to use with WM_SETFONT, for as long as they use it.
  font_ = MessageFont(dpi);
  const MainWindowLayout layout = LayoutFor(dpi);
  for (const HWND control : {openButton_, progressBar_, waiting_, recordPtrBox_, chooseVehiclesBox_}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  }
  const auto place = [](HWND control, const RECT& r) {
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  };
  place(openButton_, layout.openButton);
  place(progressBar_, layout.progressBar);
  place(waiting_, layout.waiting);
  place(recordPtrBox_, layout.recordPtrBox);
  place(chooseVehiclesBox_, layout.chooseVehiclesBox);
  RECT frame{0, 0, layout.client.cx, layout.client.cy};
  // Grows the client size into a frame size at this DPI, so the client area matches the layout
  // exactly.
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // Only the suggested position is taken; the size comes from the layout at the new DPI.
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyLayout(dpi);
}

void MainWindow::OnCommand(int id, int code) {
  if (id == kOpenButton && code == BN_CLICKED) flow_.Open();
  if (id == IDCANCEL) flow_.Stop();  // Escape, as the dialog manager of the message loop tells it
}

void MainWindow::OnRunTask(std::function<void()>* task) {
  // Owning the task frees it even when it throws.
  const std::unique_ptr<std::function<void()>> owned(task);
  (*owned)();
}

void MainWindow::OnClose() {
  // The flow may refuse, for instance while a run is going, and then the window stays open.
  if (flow_.RequestClose()) DestroyWindow(hwnd_);
}

void MainWindow::OnNcDestroy() {
  // Every handle is dead from here on; nulling them lets the destructor, CloseWindow, Taskbar and
  // Post see that.
  hwnd_ = openButton_ = progressBar_ = waiting_ = recordPtrBox_ = chooseVehiclesBox_ = tooltip_ = nullptr;
  taskbar_.reset();
  postTo_ = nullptr;
  // Tasks posted too late for this window go with it. The quit that closing the window
  // posted comes out of any filter, and goes back for the message loop.
  for (MSG late; PeekMessageW(&late, nullptr, kRunTask, kRunTask, PM_REMOVE);) {
    if (late.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(late.wParam));
      break;
    }
    delete reinterpret_cast<std::function<void()>*>(late.lParam);
  }
}

void MainWindow::OnDestroy() {
  // A window made with Create alone leaves ending the loop to its caller.
  if (endsProgram_) PostQuitMessage(0);
}

void MainWindow::OnDropFiles(HDROP drop) {
  std::vector<std::filesystem::path> files;
  // 0xFFFFFFFF asks for the number of files dropped.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length returned leaves out the terminating null, so the buffer takes one more, and
    // pop_back removes the null again.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()));
    name.pop_back();
    files.emplace_back(name);
  }
  // Releases the memory the shell allocated for the drop.
  DragFinish(drop);
  flow_.SplitReplays(files);  // does nothing during a run
}

void MainWindow::Post(std::function<void()> task) {
  // Called from a run's thread; on a successful post the message owns the task until OnRunTask or
  // OnNcDestroy deletes it.
  auto* owned = new std::function<void()>(std::move(task));
  const HWND target = postTo_;
  if (target == nullptr || !PostMessageW(target, kRunTask, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void MainWindow::SetBusy(bool busy) {
  EnableWindow(openButton_, !busy);
  EnableWindow(recordPtrBox_, !busy);
  EnableWindow(chooseVehiclesBox_, !busy);
  // The taskbar button shows the run while it goes, and nothing after it.
  if (!busy) {
    // Cleared when a run ends, so the next run's SetProgressMax starts in the normal colour.
    failed_ = false;
    // Escape should go to the window while its controls are disabled, and focus goes back to the
    // button once the run ends.
    if (ITaskbarList3* taskbar = Taskbar()) taskbar->SetProgressState(hwnd_, TBPF_NOPROGRESS);
  }
  // Escape reaches the window while its controls are disabled.
  SetFocus(busy ? hwnd_ : openButton_);
}

void MainWindow::SetProgressMax(int maximum) {
  SendMessageW(progressBar_, PBM_SETRANGE32, 0, maximum);
  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
  if (ITaskbarList3* taskbar = Taskbar()) {
    // failed_ keeps the error colour for the later replays of a run once one of them has failed.
    taskbar->SetProgressState(hwnd_, failed_ ? TBPF_ERROR : TBPF_NORMAL);
    taskbar->SetProgressValue(hwnd_, 0, static_cast<ULONGLONG>(maximum));
  }
}

void MainWindow::SetProgressValue(int value) {
  SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(value), 0);
  // A value of 0 is left out here, since SetProgressMax has already put the taskbar at 0.
  if (ITaskbarList3* taskbar = Taskbar(); taskbar != nullptr && value > 0) {
    // With FALSE, PBM_GETRANGE returns the high limit, as SetProgressMax set it.
    const auto maximum = static_cast<ULONGLONG>(SendMessageW(progressBar_, PBM_GETRANGE, FALSE, 0));
    taskbar->SetProgressValue(hwnd_, static_cast<ULONGLONG>(value), maximum);
  }
}

void MainWindow::MarkFailure() {
  failed_ = true;
  if (ITaskbarList3* taskbar = Taskbar()) taskbar->SetProgressState(hwnd_, TBPF_ERROR);
}

ITaskbarList3* MainWindow::Taskbar() {
  // Created on first use and kept; if creation or HrInit fails it is tried again on the next call,
  // and every caller copes with null.
  if (!taskbar_ && hwnd_ != nullptr) {
    // Only where COM is set up on this thread, as the program's start does.
    ITaskbarList3* raw = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw)))) {
      taskbar_.reset(raw);
      if (FAILED(raw->HrInit())) taskbar_.reset();
    }
  }
  return taskbar_.get();
}

void MainWindow::SetCaption(const std::string& caption) {
  // When the flow passes the Open caption without its key marker, the keyed text is put back, so
  // the button's access key still works.
  SetWindowTextW(openButton_, Widen(caption == texts::WithoutKey(texts::kOpenKey) ? texts::kOpenKey : caption).c_str());
}

void MainWindow::SetTitle(const std::string& title) { SetWindowTextW(hwnd_, Widen(title).c_str()); }

void MainWindow::ShowWaiting(const std::string& folder) {
  // An empty folder brings the bar back and hides the label; a folder name shows the label with
  // the folder as its tip.
  SetTip(tooltip_, hwnd_, waiting_, Widen(folder));
  ShowWindow(progressBar_, folder.empty() ? SW_SHOW : SW_HIDE);
  ShowWindow(waiting_, folder.empty() ? SW_HIDE : SW_SHOW);
}

void MainWindow::ShowMessage(const std::string& text, const std::string& title) {
  const CenteredOn centered(hwnd_);
  MessageBoxW(hwnd_, Widen(text).c_str(), Widen(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::ShowWarning(const std::string& text, const std::string& details) {
  // A message box has no details section, so the wrapped details go below the text, with
  // FitToScreen applied to the whole text.
  const std::wstring shown = FitToScreen(hwnd_, Widen(text + "\r\n\r\n" + vehisect::WrapLongWords(details)));
  const CenteredOn centered(hwnd_);
  MessageBoxW(hwnd_, shown.c_str(), Widen(texts::kTitle).c_str(), MB_OK | MB_ICONWARNING);
}

vehisect::OtherRace MainWindow::AskOtherRace(const std::string& text, bool canReplace) {
  return AskOtherRaceDialog(hwnd_, text, canReplace);
}

void MainWindow::CloseWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

std::vector<std::filesystem::path> MainWindow::ChooseReplays(const std::filesystem::path& folder) {
  return OpenReplayDialog(hwnd_, folder);
}

std::optional<std::filesystem::path> MainWindow::ChooseFolder(const std::filesystem::path& replay,
                                                         const std::filesystem::path& folder) {
  return OutputFolderDialog(hwnd_, replay, folder);
}

// The check boxes are BS_AUTOCHECKBOX, so the state read here is whatever the user clicked last or
// SetChoosesVehicles set.
bool MainWindow::UseRecordPtr() const { return SendMessageW(recordPtrBox_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

bool MainWindow::ChoosesVehicles() const { return SendMessageW(chooseVehiclesBox_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void MainWindow::SetChoosesVehicles(bool ticked) {
  SendMessageW(chooseVehiclesBox_, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::optional<vehisect::VehicleSelection> MainWindow::ChooseVehicles(const vehisect::VehicleChoice& choice) {
  return ShowVehicleDialog(hwnd_, choice);
}

std::filesystem::path MainWindow::ProgramFolder() const { return ProgramFolderPath(); }

std::filesystem::path MainWindow::DocumentsFolder() const { return DocumentsFolderPath(); }
