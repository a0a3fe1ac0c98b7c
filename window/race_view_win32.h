#pragma once

#include <windows.h>

#include <vector>

#include "window/sentences.h"

/// Draws the race of `choice` seen from above into `area` of `dc`, as the Win32 window shows
/// it: the level's objects, and each row's path in its colour (`colours`), those `ticked` full
/// and the others faint, row `selected` (or none, -1) on top; at `seconds` on its timeline,
/// each vehicle ticked pointing where it heads, its way still to go faint, and the objects
/// that moved where they were.
void DrawRaceView(HDC dc, const RECT& area, const vehisect::VehicleChoice& choice, const std::vector<COLORREF>& colours,
                  const std::vector<bool>& ticked, int selected, double seconds);

/// The colour "#rrggbb" for GDI.
COLORREF ColourOf(const char* hex);
