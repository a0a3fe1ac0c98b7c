#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

/// A dialog template in memory, as DialogBoxIndirectParam takes it: the dialog, then its
/// controls, each on a DWORD boundary, sizes in dialog units.
class DialogTemplate {
 public:
  /// A resizable dialog titled `title`, `width` by `height` dialog units.
  DialogTemplate(const std::wstring& title, short width, short height) {
    Put(static_cast<DWORD>(DS_SETFONT | DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME));
    Put(DWORD{0});
    count_ = words_.size();
    Put(WORD{0});  // the number of controls, counted as they are added
    for (const short value : {short{0}, short{0}, width, height}) Put(static_cast<WORD>(value));
    Put(WORD{0});  // no menu
    Put(WORD{0});  // the standard dialog class
    Put(title);
    Put(WORD{8});
    Put(std::wstring(L"MS Shell Dlg"));
  }
  /// Adds a control of the predefined class `atom` (0x80 a button, 0x82 a static text), or of
  /// the class named `name` where `atom` is 0.
  void Add(WORD atom, const wchar_t* name, const std::wstring& text, DWORD style, short x, short y, short cx,
           short cy, WORD id) {
    if (words_.size() % 2 != 0) Put(WORD{0});
    Put(static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style));
    Put(DWORD{0});
    for (const short value : {x, y, cx, cy}) Put(static_cast<WORD>(value));
    Put(id);
    if (atom != 0) {
      Put(WORD{0xFFFF});
      Put(atom);
    } else {
      Put(std::wstring(name));
    }
    Put(text);
    Put(WORD{0});  // no creation data
    ++words_[count_];
  }
  /// The template, valid while this lives.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Put(WORD word) { words_.push_back(word); }
  void Put(DWORD value) {
    Put(LOWORD(value));
    Put(HIWORD(value));
  }
  void Put(const std::wstring& text) {
    for (const wchar_t c : text) Put(static_cast<WORD>(c));
    Put(WORD{0});
  }
  std::vector<WORD> words_;  // from a DWORD-aligned start, as the template wants
  std::size_t count_ = 0;
};

