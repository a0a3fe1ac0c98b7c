/*
 * Gives the Win32 "Choose vehicles" dialog the same timeline. AddTo puts a trackbar, buttons,
 * labels and a list box into the in-memory dialog template. Init, once the dialog's window exists,
 * sets their ranges, ticks, list and tooltips, records where each control was placed, and hooks
 * the thread's dialog messages. Commands, scrolls and timer ticks the dialog forwards change the
 * player, then Refresh writes its state onto the controls and calls `changed`. Layout needs the
 * positions Init recorded, so it must come after Init.
 */
#include "window/timeline_win32.h"

#include <commctrl.h>

#include <cmath>

#include "window/texts.h"
#include "window/win32.h"

namespace {

namespace texts = vehisect::texts;
using vehisect::TimelineKey;

// The timeline's controls, below the dialog's own.
enum Control : int { kSlider = 301, kPlay, kSlower, kSpeed, kFaster, kTime, kFrom, kTo, kWhole, kPart, kMarks };
// The timer's id on the dialog window, used by both SetTimer and KillTimer.
constexpr UINT_PTR kPlayTimer = 1;

// The dialog whose timeline the thread's key filter serves: one modal dialog at a time.
thread_local TimelineControls* active = nullptr;

// Rounds to the nearest millisecond, the trackbar's unit.
int Millis(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

}  // namespace

TimelineControls::TimelineControls(const vehisect::VehicleChoice& choice)
    : player_(choice.timeline.seconds), marks_(vehisect::MarksOf(choice)) {}

// `active` is cleared only when it still points to this object.
TimelineControls::~TimelineControls() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  if (active == this) active = nullptr;
  if (tooltip_ != nullptr) DestroyWindow(tooltip_);
}

// Sizes are in dialog units. 0x80, 0x82 and 0x83 are the template's class ordinals for button,
// static and list box. The 86 returned is the height the controls take below `top`: the list
// starts at 48 and is 36 high, ending at 84.
short TimelineControls::AddTo(DialogTemplate& dialog, short top, short width) {
  const auto button = [&](const char* text, short x, short w, WORD id) {
    dialog.Add(0x80, nullptr, Widen(text), WS_TABSTOP | BS_PUSHBUTTON, x, static_cast<short>(top + 18), w, 14, id);
  };
  const auto label = [&](short x, short y, short w, WORD id) {
    dialog.Add(0x82, nullptr, L"", SS_LEFT | SS_NOPREFIX, x, static_cast<short>(top + y), w, 10, id);
  };
  dialog.Add(0, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ | TBS_ENABLESELRANGE | TBS_BOTTOM, 7, top,
             static_cast<short>(width - 14), 16, kSlider);
  button(texts::kPlayKey, 7, 40, kPlay);
  button("[", 50, 14, kSlower);
  label(67, 20, 22, kSpeed);
  button("]", 92, 14, kFaster);
  label(112, 20, 80, kTime);
  // The three right-hand buttons are 54 wide and 4 apart. The last ends at width - 7, matching the
  // left margin of 7.
  button(texts::kFromHereKey, static_cast<short>(width - 177), 54, kFrom);
  button(texts::kToHereKey, static_cast<short>(width - 119), 54, kTo);
  button(texts::kWholeRaceKey, static_cast<short>(width - 61), 54, kWhole);
  label(7, 36, static_cast<short>(width - 14), kPart);
  dialog.Add(0x83, nullptr, L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7,
             static_cast<short>(top + 48), static_cast<short>(width - 14), 36, kMarks);
  return 86;
}

void TimelineControls::Init(HWND dialog, std::function<void(double)> changed) {
  dialog_ = dialog;
  changed_ = std::move(changed);
  const HWND slider = GetDlgItem(dialog, kSlider);
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageW(slider, TBM_SETRANGEMAX, FALSE, Millis(player_.length()));
  SendMessageW(slider, TBM_SETLINESIZE, 0, Millis(vehisect::TimelinePlayer::kFrame));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, 5000);
  for (const vehisect::MarkItem& mark : marks_) {
    // Marks are added in marks_ order, so a list row indexes marks_ directly.
    SendMessageW(slider, TBM_SETTIC, 0, Millis(mark.seconds));
    SendDlgItemMessageW(dialog, kMarks, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(mark.text).c_str()));
  }
  // The tooltip window belongs to this object and is destroyed in the destructor.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, nullptr, nullptr);
  const std::pair<int, const char*> tips[] = {
      {kSlider, texts::kTimelineTooltip}, {kPlay, texts::kPlayTooltip},   {kSlower, texts::kSlowerTooltip},
      {kFaster, texts::kFasterTooltip},   {kSpeed, texts::kSpeedTooltip}, {kFrom, texts::kFromHereTooltip},
      {kTo, texts::kToHereTooltip},       {kWhole, texts::kWholeRaceTooltip}, {kMarks, texts::kMarksTooltip}};
  for (const auto& [id, tip] : tips) SetTip(tooltip_, dialog, GetDlgItem(dialog, id), Widen(tip), true);
  // The loop relies on the control ids running consecutively from kSlider to kMarks. Each
  // rectangle is stored in the dialog's client coordinates, as the template placed it.
  for (int id = kSlider; id <= kMarks; ++id) {
    Placed control{id, {}};
    GetWindowRect(GetDlgItem(dialog, id), &control.at);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control.at), 2);
    placed_.push_back(control);
  }
  active = this;
  // The hook covers only this thread's message loops, and `active` tells it which timeline to
  // serve.
  hook_ = SetWindowsHookExW(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
  Refresh();
}

// `dx` and `dy` are growth from the placed size. The right-hand buttons move across with `dx`, the
// slider, part label and list widen by it, and everything moves down by `dy`.
void TimelineControls::Layout(int dx, int dy) const {
  for (const Placed& control : placed_) {
    RECT r = control.at;
    OffsetRect(&r, control.id == kFrom || control.id == kTo || control.id == kWhole ? dx : 0, dy);
    if (control.id == kSlider || control.id == kPart || control.id == kMarks) r.right += dx;
    MoveWindow(GetDlgItem(dialog_, control.id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

bool TimelineControls::OnCommand(int id, int code) {
  switch (id) {
    case kPlay: Press(TimelineKey::kPlayPause); return true;
    case kSlower: Press(TimelineKey::kSlower); return true;
    case kFaster: Press(TimelineKey::kFaster); return true;
    case kFrom: player_.SetFrom(); break;
    case kTo: player_.SetTo(); break;
    case kWhole: player_.ClearPart(); break;
    case kMarks: {
      // Other list notifications are taken but do nothing.
      if (code != LBN_SELCHANGE) return true;
      const LRESULT row = SendDlgItemMessageW(dialog_, kMarks, LB_GETCURSEL, 0, 0);
      if (row >= 0 && static_cast<std::size_t>(row) < marks_.size()) player_.Seek(marks_[static_cast<std::size_t>(row)].seconds);
      break;
    }
    // Returning false leaves ids that are not the timeline's to the dialog.
    default: return false;
  }
  Refresh();
  return true;
}

void TimelineControls::OnScroll() {
  player_.Seek(static_cast<double>(SendDlgItemMessageW(dialog_, kSlider, TBM_GETPOS, 0, 0)) / 1000);
  Refresh();
}

void TimelineControls::OnTimer() {
  // By the real clock: a late tick moves the time on as far as the clock did.
  const auto now = std::chrono::steady_clock::now();
  // The first tick measures from the tick_ that Refresh set when playing began.
  player_.Advance(std::chrono::duration<double>(now - tick_).count());
  tick_ = now;
  Refresh();
}

void TimelineControls::Press(TimelineKey key) {
  player_.Press(key);
  Refresh();
}

// The player's state on the controls; the timer runs only while it plays.
void TimelineControls::Refresh() {
  if (player_.playing()) {
    // SetTimer with the same id replaces the timer. tick_ is set only while it is empty, so a
    // Refresh during play keeps the clock's base. Pausing empties it again.
    if (SetTimer(dialog_, kPlayTimer, 25, nullptr) != 0 && tick_ == std::chrono::steady_clock::time_point()) {
      tick_ = std::chrono::steady_clock::now();
    }
  } else {
    KillTimer(dialog_, kPlayTimer);
    tick_ = {};
  }
  SetDlgItemTextW(dialog_, kPlay, Widen(player_.playing() ? texts::kPauseKey : texts::kPlayKey).c_str());
  SetDlgItemTextW(dialog_, kSpeed, Widen(player_.SpeedText()).c_str());
  SetDlgItemTextW(dialog_, kTime, Widen(player_.TimeText()).c_str());
  SetDlgItemTextW(dialog_, kPart, Widen(player_.PartText()).c_str());
  const HWND slider = GetDlgItem(dialog_, kSlider);
  if (player_.part()) {
    SendMessageW(slider, TBM_SETSEL, TRUE, MAKELPARAM(Millis(player_.part()->from), Millis(player_.part()->to)));
  } else {
    SendMessageW(slider, TBM_CLEARSEL, TRUE, 0);
  }
  SendMessageW(slider, TBM_SETPOS, TRUE, Millis(player_.time()));
  if (changed_) changed_(player_.time());
}

LRESULT CALLBACK TimelineControls::Filter(int code, WPARAM wparam, LPARAM lparam) {
  // MSGF_DIALOGBOX marks messages in a dialog's modal loop. Returning 1 keeps the dialog from
  // handling the message.
  if (code == MSGF_DIALOGBOX && active != nullptr && active->OnKey(*reinterpret_cast<const MSG*>(lparam))) return 1;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The timeline's keys, before the dialog's: a list would take , and . for a search, Return
// would press Split and Escape Cancel.
bool TimelineControls::OnKey(const MSG& message) {
  // Messages for windows outside this dialog pass on.
  if (message.hwnd != dialog_ && !IsChild(dialog_, message.hwnd)) return false;
  const HWND focus = GetFocus();
  // WM_CHAR carries the typed character, so the match is on the character, whatever key produced
  // it.
  if (message.message == WM_CHAR) {
    switch (message.wParam) {
      case L'[': Press(TimelineKey::kSlower); return true;
      case L']': Press(TimelineKey::kFaster); return true;
      case L',': Press(TimelineKey::kBack); return true;
      case L'.': Press(TimelineKey::kForward); return true;
      default: return false;
    }
  }
  if (message.message != WM_KEYDOWN) return false;
  if (message.wParam == VK_ESCAPE) {
    // Escape is taken only when a part was cleared; otherwise it reaches the dialog, which
    // cancels.
    const bool cleared = player_.Press(TimelineKey::kClearPart);
    if (cleared) Refresh();
    return cleared;
  }
  if (message.wParam == VK_SPACE && focus == GetDlgItem(dialog_, kSlider)) {
    Press(TimelineKey::kPlayPause);
    return true;
  }
  // Return on the list seeks to the selected mark instead of pressing the dialog's default button.
  if (message.wParam == VK_RETURN && focus == GetDlgItem(dialog_, kMarks)) {
    OnCommand(kMarks, LBN_SELCHANGE);
    return true;
  }
  return false;
}
