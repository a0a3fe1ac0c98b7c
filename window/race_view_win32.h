#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "window/sentences.h"

/// The race of a choice seen from above, as the Win32 window draws it: the level's objects, and
/// each row's path in its colour, those ticked full and the others faint, the row selected on
/// top; at a time on its timeline, each vehicle ticked pointing where it heads, its way still
/// to go faint, and the objects that moved where they were. What does not move is drawn once
/// for each size, ticks and selection, and each frame drawn off the screen, without flicker.
class RaceCanvas {
 public:
  /// The race of `choice`, each row in its colour of `colours`; both outlive the canvas.
  RaceCanvas(const vehisect::VehicleChoice& choice, const std::vector<COLORREF>& colours);
  ~RaceCanvas();
  RaceCanvas(const RaceCanvas&) = delete;
  RaceCanvas& operator=(const RaceCanvas&) = delete;
  /// Draws into `area` of `dc` the race with the rows `ticked`, row `selected` (or none, -1) on
  /// top, at `seconds`.
  void Draw(HDC dc, const RECT& area, const std::vector<bool>& ticked, int selected, double seconds);

 private:
  struct Bitmap;  // a bitmap selected into a memory device context of its own
  const vehisect::VehicleChoice& choice_;
  const std::vector<COLORREF>& colours_;
  std::unique_ptr<Bitmap> still_, frame_;
  std::vector<bool> stillTicked_;
  int stillSelected_ = -1;
};

/// The colour "#rrggbb" for GDI.
COLORREF ColourOf(const char* hex);
