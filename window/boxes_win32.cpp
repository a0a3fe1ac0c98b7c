/*
 * Shows a modal, resizable dialog, built in memory from a template, in which the player ticks
 * vehicles in a list view, sees the race drawn beside it and moves through time with the timeline
 * controls. It returns the ticked rows with the part set, or nothing when the dialog is not closed
 * with Split. The dialog procedure finds its VehicleDialog through DWLP_USER, stored from the init
 * message's parameter. It offers commands to TimelineControls before handling them itself. OnInit
 * must run before resizing and tick changes do anything; ready_ holds them off until the rows,
 * layout and timeline exist. The file also holds the icon and centring helpers that other dialogs
 * use.
 */
#include "window/boxes_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "replay/base/encoding.h"
#include "window/dialog_template_win32.h"
#include "window/dialogs_win32.h"
#include "window/race_view_win32.h"
#include "window/texts.h"
#include "window/timeline_win32.h"
#include "window/win32.h"

namespace {

namespace texts = vehisect::texts;

// The dialog's controls.
enum DialogControl : int { kIntro = 201, kVehicles, kAll, kPicture, kSave };

// The column count that AddColumns, FitColumns and AddRow all loop up to; a row's cells beyond it
// are never shown.
constexpr int kColumns = static_cast<int>(std::size(texts::kColumns));

// The "Choose vehicles" dialog: the rows, ticked or not, and "All vehicles" following them.
class VehicleDialog {
 public:
  // Only a reference to the choice is kept, by the dialog and by its canvas, so the choice must
  // outlive Show.
  explicit VehicleDialog(const vehisect::VehicleChoice& choice) : choice_(choice), timeline_(choice) {}

  // Blocks until EndDialog is called from OnCommand, then reads chosen_ and the timeline's part.
  std::optional<vehisect::VehicleSelection> Show(HWND owner) {
    // In dialog units, about 1,100 by 700 pixels at 96 DPI: the rows on the left, the race
    // beside them as tall as the rows, at least as large as the Qt window's, the timeline
    // below both.
    DialogTemplate dialog(Widen(texts::kTitle), 640, 398);
    dialog.Add(0x82, nullptr, L"", SS_LEFT | SS_NOPREFIX, 7, 7, 626, 20, kIntro);
    dialog.Add(0, WC_LISTVIEWW, L"", WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 7, 30,
               400, 240, kVehicles);
    dialog.Add(0x82, nullptr, L"", SS_OWNERDRAW, 413, 30, 220, 240, kPicture);
    dialog.Add(0x80, nullptr, Widen(texts::kAllKey), WS_TABSTOP | BS_3STATE, 7, 274, 150, 12, kAll);
    // The buttons' row sits 290 units down plus what AddTo returns, so the buttons land below
    // whatever the timeline added.
    const short below = static_cast<short>(290 + TimelineControls::AddTo(dialog, 290, 640));
    dialog.Add(0x80, nullptr, Widen(texts::kSavePictureKey), WS_TABSTOP | BS_PUSHBUTTON, 443, below, 80, 14, kSave);
    dialog.Add(0x80, nullptr, Widen(texts::kSplitKey), WS_TABSTOP | BS_DEFPUSHBUTTON, 529, below, 50, 14, IDOK);
    dialog.Add(0x80, nullptr, Widen(texts::kCancel), WS_TABSTOP | BS_PUSHBUTTON, 583, below, 50, 14, IDCANCEL);
    // `this` travels as the init parameter, which Proc stores for every later message.
    const INT_PTR pressed = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner, Proc,
                                                    reinterpret_cast<LPARAM>(this));
    // Cancel, closing the window, or a failure to create the dialog all give no selection.
    if (pressed != IDOK) return std::nullopt;
    return vehisect::VehicleSelection{chosen_, timeline_.Part()};
  }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages that arrive before WM_INITDIALOG find no pointer yet and get the default handling.
    if (message == WM_INITDIALOG) SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
    auto* self = reinterpret_cast<VehicleDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (self == nullptr) return FALSE;
    switch (message) {
      case WM_INITDIALOG:
        return self->OnInit(hwnd);
      case WM_NOTIFY:
        return self->OnNotify(*reinterpret_cast<const NMHDR*>(lparam));
      case WM_COMMAND:
        // The timeline gets each command first; only those it declines reach the dialog's own
        // handler.
        return self->timeline_.OnCommand(LOWORD(wparam), HIWORD(wparam)) || self->OnCommand(LOWORD(wparam));
      case WM_HSCROLL:
        self->timeline_.OnScroll();
        return TRUE;
      case WM_TIMER:
        self->timeline_.OnTimer();
        return TRUE;
      case WM_DRAWITEM:
        return self->OnDrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      case WM_SIZE:
        self->OnSize(LOWORD(lparam), HIWORD(lparam));
        // FALSE leaves the default sizing behaviour in place as well.
        return FALSE;
      case WM_GETMINMAXINFO:
        // smallest_ is the window's size at creation, so the dialog never shrinks below its
        // template size.
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = self->smallest_;
        return TRUE;
      default:
        return FALSE;
    }
  }

  // Order matters: AddRow's tick notices are ignored while ready_ is false, RememberLayout
  // measures after the columns are fitted, and ready_ is set just before OnTicksChanged so that
  // one call brings the buttons and "All vehicles" up to date.
  INT_PTR OnInit(HWND hwnd) {
    hwnd_ = hwnd;
    list_ = GetDlgItem(hwnd, kVehicles);
    SetDlgItemTextW(hwnd, kIntro, Widen(choice_.intro + "\r\n" + choice_.summary).c_str());
    ListView_SetExtendedListViewStyle(list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    GiveProgramIcon(hwnd);
    AddColumns();
    // The list view owns the swatches and destroys them with itself.
    ListView_SetImageList(list_, ImageList_Create(14, 14, ILC_COLOR32, static_cast<int>(choice_.rows.size()), 0),
                          LVSIL_SMALL);
    // AddRow appends to colours_, so row k's colour is colours_[k], which the canvas reads.
    for (std::size_t k = 0; k < choice_.rows.size(); ++k) AddRow(static_cast<int>(k), choice_.rows[k]);
    FitColumns();
    ListView_SetItemState(list_, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    RememberLayout();
    timeline_.Init(hwnd, [this](double seconds) { OnTime(seconds); });
    ready_ = true;
    OnTicksChanged();
    CenterOn(hwnd, GetParent(hwnd));
    SetFocus(list_);
    return FALSE;  // the focus is set
  }

  void AddColumns() {
    for (int c = 0; c < kColumns; ++c) {
      std::wstring header = Widen(texts::kColumns[c]);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_SUBITEM;
      column.pszText = header.data();
      column.iSubItem = c;
      ListView_InsertColumn(list_, c, &column);
    }
  }

  // Every column as wide as its header and cells, but for the driver's and the output's, which
  // share the width the others leave: a name too long is cut short with "...", whole in the
  // row's tooltip, and no column hides beyond the list's right edge.
  void FitColumns() {
    RECT list{};
    GetClientRect(list_, &list);
    // Widths of the two name columns and of all the others, summed separately.
    int others = 0, names = 0;
    for (int c = 0; c < kColumns; ++c) {
      ListView_SetColumnWidth(list_, c, LVSCW_AUTOSIZE);
      // The header's own text, measured: autosizing to the header takes the cells too.
      const int header = ListView_GetStringWidth(list_, Widen(texts::kColumns[c]).c_str()) + 16;
      const int width = std::max(header, ListView_GetColumnWidth(list_, c));
      ListView_SetColumnWidth(list_, c, width);
      (c == texts::kDriverColumn || c == texts::kOutputColumn ? names : others) += width;
    }
    // The room left for the names. Example: a client width of 600, a scroll bar of 17 and others
    // of 300 leave 283; names of 240 and 160 then shrink to 169 and 113.
    const int room = list.right - GetSystemMetrics(SM_CXVSCROLL) - others;
    // The names already fit, so they keep their natural widths.
    if (names <= room) return;
    for (const int c : {texts::kDriverColumn, texts::kOutputColumn}) {
      ListView_SetColumnWidth(list_, c, std::max(40, MulDiv(room, ListView_GetColumnWidth(list_, c), names)));
    }
  }

  // The controls where the template put them, and the dialog's size then, its smallest.
  void RememberLayout() {
    // The client size at template size; OnSize measures every offset from it.
    GetClientRect(hwnd_, &initial_);
    RECT window{};
    GetWindowRect(hwnd_, &window);
    smallest_ = {window.right - window.left, window.bottom - window.top};
    for (Placed& control : placed_) {
      GetWindowRect(GetDlgItem(hwnd_, control.id), &control.at);
      // Turns both corners from screen into the dialog's client coordinates.
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&control.at), 2);
    }
  }

  // Resized by the player: the rows and the picture share the room gained, the buttons keep to
  // the corner, and the names' columns take what the rows gain.
  void OnSize(int width, int height) {
    // WM_SIZE can arrive before RememberLayout has measured anything.
    if (!ready_) return;
    // The list widens by half of dx. The picture's left edge moves by half and its right edge by
    // dx, so an odd dx gives the picture the spare pixel.
    const int dx = width - initial_.right, dy = height - initial_.bottom, half = dx / 2;
    for (const Placed& control : placed_) {
      RECT r = control.at;
      if (control.id == kIntro) r.right += dx;
      if (control.id == kVehicles) r.right += half, r.bottom += dy;
      if (control.id == kPicture) r.left += half, r.right += dx, r.bottom += dy;
      if (control.id == kAll) OffsetRect(&r, 0, dy);
      if (control.id == kSave || control.id == IDOK || control.id == IDCANCEL) OffsetRect(&r, dx, dy);
      MoveWindow(GetDlgItem(hwnd_, control.id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    // The timeline's own controls, which placed_ leaves out, move by the same offsets.
    timeline_.Layout(dx, dy);
    FitColumns();
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

  // A swatch of the row's colour, framed in white so that it shows on the selection's bar too.
  int AddSwatch(COLORREF colour) {
    const ScreenDc screen;
    const HDC dc = CreateCompatibleDC(screen.get());
    const HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), 14, 14);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 14, 14}, inner{2, 2, 12, 12};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HBRUSH fill = CreateSolidBrush(colour);
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    // The bitmap is deselected before the image list takes it and before it is deleted;
    // ImageList_Add keeps its own copy.
    SelectObject(dc, old);
    DeleteDC(dc);
    const int at = ImageList_Add(ListView_GetImageList(list_, LVSIL_SMALL), bitmap, nullptr);
    DeleteObject(bitmap);
    return at;
  }

  void AddRow(int k, const vehisect::VehicleChoice::Row& row) {
    const std::vector<std::string>& cells = row.cells;
    colours_.push_back(ColourOf(row.colour.c_str()));
    std::wstring first = Widen(cells[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = k;
    item.iImage = AddSwatch(colours_.back());
    item.pszText = first.data();
    const int at = ListView_InsertItem(list_, &item);
    // A row with fewer cells than columns leaves the rest blank; cells[0] must exist.
    for (int c = 1; c < kColumns && static_cast<std::size_t>(c) < cells.size(); ++c) {
      std::wstring text = Widen(cells[static_cast<std::size_t>(c)]);
      ListView_SetItemText(list_, at, c, text.data());
    }
    // Every row starts ticked, so "All vehicles" starts checked.
    ListView_SetCheckState(list_, at, TRUE);
  }

  // List index equals row index, because rows are inserted in order at their own positions.
  std::vector<std::size_t> Ticked() const {
    std::vector<std::size_t> ticked;
    for (std::size_t k = 0; k < choice_.rows.size(); ++k) {
      if (ListView_GetCheckState(list_, static_cast<int>(k))) ticked.push_back(k);
    }
    return ticked;
  }

  INT_PTR OnDrawPicture(const DRAWITEMSTRUCT& item) {
    if (item.CtlID != kPicture) return FALSE;
    std::vector<bool> ticked(choice_.rows.size());
    for (const std::size_t k : Ticked()) ticked[k] = true;
    // The selected row, or -1 when none is, is passed for the canvas to pick out.
    canvas_.Draw(item.hDC, item.rcItem, ticked, ListView_GetNextItem(list_, -1, LVNI_SELECTED), timeline_.Time());
    return TRUE;
  }

  // The system's save dialog adds ".svg" and asks before it replaces a file; Return is
  // Split's again once it is gone.
  void OnSavePicture() {
    const std::optional<std::filesystem::path> file = SavePictureDialog(hwnd_, choice_.picture);
    // Restores Split as the Return key's button and puts the focus back on the list after the save
    // dialog.
    SendMessageW(hwnd_, DM_SETDEFID, IDOK, 0);
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list_), TRUE);
    // Nothing is saved when the save dialog was cancelled or the choice has no saver; an empty
    // result means it worked.
    if (!file || !choice_.savePicture) return;
    const std::string failure = choice_.savePicture(*file, Ticked());
    if (!failure.empty()) {
      const CenteredOn centered(hwnd_);
      MessageBoxW(hwnd_, Widen(failure).c_str(), Widen(texts::kTitle).c_str(), MB_OK | MB_ICONWARNING);
    }
  }

  // The picture and each row's speed and gear follow the timeline.
  void OnTime(double seconds) {
    for (std::size_t k = 0; k < choice_.rows.size(); ++k) {
      std::wstring now = Widen(vehisect::NowText(choice_, k, seconds));
      // Only the column that NowText fills is rewritten; the picture is redrawn without erasing
      // its background.
      ListView_SetItemText(list_, static_cast<int>(k), texts::kNowColumn, now.data());
    }
    InvalidateRect(GetDlgItem(hwnd_, kPicture), nullptr, FALSE);
  }

  void OnTicksChanged() {
    if (!ready_) return;
    InvalidateRect(GetDlgItem(hwnd_, kPicture), nullptr, FALSE);
    const std::size_t ticked = Ticked().size();
    // Split and Save need at least one tick. The three-state box shows none, all or some.
    EnableWindow(GetDlgItem(hwnd_, IDOK), ticked > 0);
    EnableWindow(GetDlgItem(hwnd_, kSave), ticked > 0);
    CheckDlgButton(hwnd_, kAll,
                   ticked == 0 ? BST_UNCHECKED : ticked == choice_.rows.size() ? BST_CHECKED : BST_INDETERMINATE);
  }

  INT_PTR OnNotify(const NMHDR& header) {
    if (header.idFrom != kVehicles) return FALSE;
    // Ticking a check box is a state change, so ticks reach OnTicksChanged through this path.
    if (header.code == LVN_ITEMCHANGED && (reinterpret_cast<const NMLISTVIEW&>(header).uChanged & LVIF_STATE)) {
      OnTicksChanged();
    }
    if (header.code == LVN_GETINFOTIPW) {
      // The names, whole, where their columns cut them short.
      auto& tip = const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
      // at() throws for an item outside the rows; each row must hold the driver and output cells.
      const std::vector<std::string>& cells = choice_.rows.at(static_cast<std::size_t>(tip.iItem)).cells;
      const std::wstring text = Widen(cells[texts::kDriverColumn] + "\r\n" + cells[texts::kOutputColumn]);
      // lstrcpynW cuts the text to the buffer the list view gives.
      lstrcpynW(tip.pszText, text.c_str(), tip.cchTextMax);
    }
    return FALSE;
  }

  INT_PTR OnCommand(int id) {
    if (id == kSave) {
      OnSavePicture();
      return TRUE;
    }
    if (id == kAll) {
      // Unticks all when every row is ticked, and otherwise ticks all: two of three ticked becomes
      // all three.
      const BOOL tick = Ticked().size() != choice_.rows.size();
      for (std::size_t k = 0; k < choice_.rows.size(); ++k) ListView_SetCheckState(list_, static_cast<int>(k), tick);
      OnTicksChanged();
      return TRUE;
    }
    if (id == IDOK) {
      chosen_ = Ticked();
      // Split with nothing ticked leaves the dialog open.
      if (chosen_.empty()) return TRUE;
    }
    // Other commands fall to the default handling.
    if (id != IDOK && id != IDCANCEL) return FALSE;
    EndDialog(hwnd_, id);
    return TRUE;
  }

  const vehisect::VehicleChoice& choice_;
  TimelineControls timeline_;
  HWND hwnd_ = nullptr;
  HWND list_ = nullptr;
  bool ready_ = false;
  struct Placed {
    int id;
    RECT at;
  };
  // The seven controls that OnSize moves, each with its place at creation.
  std::array<Placed, 7> placed_ = {{{kIntro, {}}, {kVehicles, {}}, {kPicture, {}}, {kAll, {}}, {kSave, {}}, {IDOK, {}},
                                    {IDCANCEL, {}}}};
  RECT initial_{};
  POINT smallest_{};
  std::vector<std::size_t> chosen_;
  std::vector<COLORREF> colours_;
  // Declared after choice_ and colours_, so both are set before the canvas is made from them.
  RaceCanvas canvas_{choice_, colours_};
};

}  // namespace

// The icon is loaded by name from the running program's own resources and used for both sizes.
void GiveProgramIcon(HWND window) {
  const HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"IDI_ICON1");
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void CenterOn(HWND box, HWND owner) {
  RECT outer{}, inner{};
  // Without an owner, or with either rectangle unreadable, the box stays where it is.
  if (owner == nullptr || !GetWindowRect(owner, &outer) || !GetWindowRect(box, &inner)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const LONG width = inner.right - inner.left, height = inner.bottom - inner.top;
  const RECT& work = monitor.rcWork;
  // The position is kept inside the owner's monitor work area. Example: for work 0–1920, width
  // 1100 and an owner centre giving 1500, x becomes 820. std::max keeps clamp's range valid when
  // the box is wider than the work area, pinning it to the left edge.
  const LONG x = std::clamp((outer.left + outer.right - width) / 2, work.left, std::max(work.left, work.right - width));
  const LONG y = std::clamp((outer.top + outer.bottom - height) / 2, work.top, std::max(work.top, work.bottom - height));
  SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog object lives only for the modal call.
std::optional<vehisect::VehicleSelection> ShowVehicleDialog(HWND owner, const vehisect::VehicleChoice& choice) {
  return VehicleDialog(choice).Show(owner);
}
