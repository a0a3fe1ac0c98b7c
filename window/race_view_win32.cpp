#include "window/race_view_win32.h"

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "window/timeline_player.h"
#include "window/win32.h"

namespace {

// Owns a GDI object, and selects it into a device context while it lives.
class Tool {
 public:
  Tool(HDC dc, HGDIOBJ object) : object_(object), selected_(dc, object) {}

 private:
  // In this order, so that the object is put back out of the context before it is deleted.
  std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiObjectDeleter> object_;
  Selected selected_;
};

// `colour` three parts in four of the way to white: a vehicle not ticked.
COLORREF Faint(COLORREF colour) {
  const auto fade = [](int part) { return static_cast<BYTE>(part + (255 - part) * 3 / 4); };
  return RGB(fade(GetRValue(colour)), fade(GetGValue(colour)), fade(GetBValue(colour)));
}

// Level feet to the pixels of `area`, x to the right and z up.
struct Scale {
  double left, bottom, factor;
  POINT At(const vehisect::GroundPoint& p, const vehisect::RaceMap& race) const {
    return {static_cast<LONG>(left + (p.x - race.minX) * factor), static_cast<LONG>(bottom - (p.z - race.minZ) * factor)};
  }
};

// The stretches of `points`, each begun at a point that starts one, with the pen selected.
void DrawStretches(HDC dc, const Scale& scale, const vehisect::RaceMap& race,
                   const std::vector<vehisect::GroundPoint>& points) {
  std::vector<POINT> stretch;
  const auto flush = [&] {
    if (stretch.size() > 1) Polyline(dc, stretch.data(), static_cast<int>(stretch.size()));
    stretch.clear();
  };
  for (const vehisect::GroundPoint& p : points) {
    if (p.starts) flush();
    stretch.push_back(scale.At(p, race));
  }
  flush();
}

void DrawPath(HDC dc, const Scale& scale, const vehisect::RaceMap& race, const std::vector<vehisect::GroundPoint>& path,
              COLORREF colour, int width) {
  if (path.empty()) return;
  const Tool pen(dc, CreatePen(PS_SOLID, width, colour));
  DrawStretches(dc, scale, race, path);
  const POINT first = scale.At(path.front(), race), last = scale.At(path.back(), race);
  {
    const Tool brush(dc, CreateSolidBrush(colour));
    Ellipse(dc, first.x - 5, first.y - 5, first.x + 6, first.y + 6);
  }
  const Tool white(dc, CreateSolidBrush(RGB(255, 255, 255)));
  Rectangle(dc, last.x - 5, last.y - 5, last.x + 6, last.y + 6);
}

// The race at `seconds`: the way still to go of each vehicle ticked faint over its path, the
// vehicle a dart in its colour pointing where it heads, and the objects that moved.
void DrawNow(HDC dc, const Scale& scale, const vehisect::VehicleChoice& choice, const std::vector<COLORREF>& colours,
             const std::vector<bool>& ticked, double seconds) {
  const vehisect::RaceMap& race = choice.race;
  {
    const Tool brush(dc, CreateSolidBrush(RGB(0x55, 0x55, 0x55)));
    const Tool pen(dc, CreatePen(PS_NULL, 0, 0));
    for (const vehisect::ObjectPlace& p : vehisect::ObjectsAt(choice.timeline, seconds)) {
      const POINT at = scale.At({p.x, p.z, false}, race);
      Rectangle(dc, at.x - 3, at.y - 3, at.x + 4, at.y + 4);
    }
  }
  for (std::size_t k = 0; k < choice.timeline.vehicles.size() && k < ticked.size(); ++k) {
    if (!ticked[k]) continue;
    {
      const Tool veil(dc, CreatePen(PS_SOLID, 3, Faint(colours[k])));
      DrawStretches(dc, scale, race, vehisect::WayAhead(choice.timeline.vehicles[k], seconds));
    }
    const std::optional<vehisect::Sample> at = vehisect::SampleAt(choice.timeline.vehicles[k], seconds);
    if (!at) continue;
    const POINT centre = scale.At({at->x, at->z, false}, race);
    // Screen y grows down where the level's z grows up.
    POINT dart[4];
    const auto corners = vehisect::DartCorners(at->heading);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      dart[i] = {centre.x + static_cast<LONG>(corners[i][0]), centre.y - static_cast<LONG>(corners[i][1])};
    }
    const Tool brush(dc, CreateSolidBrush(colours[k]));
    const Tool pen(dc, CreatePen(PS_SOLID, 2, RGB(255, 255, 255)));
    Polygon(dc, dart, 4);
  }
}

// What does not move: the level, its objects, and each row's path, in `area` of `dc`.
void DrawStill(HDC dc, const RECT& area, const Scale& scale, const vehisect::VehicleChoice& choice,
               const std::vector<COLORREF>& colours, const std::vector<bool>& ticked, int selected) {
  const vehisect::RaceMap& race = choice.race;
  const HBRUSH background = CreateSolidBrush(RGB(0xf7, 0xf7, 0xf2));
  FillRect(dc, &area, background);
  DeleteObject(background);
  {
    const Tool pen(dc, CreatePen(PS_SOLID, 1, RGB(0xcc, 0xcc, 0xcc)));
    const Tool brush(dc, CreateSolidBrush(RGB(255, 255, 255)));
    const POINT low = scale.At({0, 0, false}, race), high = scale.At({8192, 8192, false}, race);
    Rectangle(dc, low.x, high.y, high.x, low.y);
  }
  {
    // Small and light, as in the saved picture: the paths stand out over hundreds of objects.
    const Tool brush(dc, CreateSolidBrush(RGB(0xc4, 0xc4, 0xc4)));
    const Tool pen(dc, CreatePen(PS_NULL, 0, 0));
    for (const vehisect::GroundPoint& p : race.objects) {
      const POINT at = scale.At(p, race);
      Rectangle(dc, at.x - 1, at.y - 1, at.x + 2, at.y + 2);
    }
  }
  const std::vector<vehisect::VehicleChoice::Row>& rows = choice.rows;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (static_cast<int>(k) != selected) DrawPath(dc, scale, race, rows[k].path, ticked[k] ? colours[k] : Faint(colours[k]), 2);
  }
  if (selected >= 0 && static_cast<std::size_t>(selected) < rows.size()) {
    const auto k = static_cast<std::size_t>(selected);
    DrawPath(dc, scale, race, rows[k].path, ticked[k] ? colours[k] : Faint(colours[k]), 4);
  }
}

}  // namespace

struct RaceCanvas::Bitmap {
  Bitmap(HDC like, LONG width, LONG height)
      : dc(CreateCompatibleDC(like)), bitmap(CreateCompatibleBitmap(like, width, height)),
        old(SelectObject(dc, bitmap)), size{width, height} {}
  ~Bitmap() {
    SelectObject(dc, old);  // out of the context before it is deleted
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  SIZE size;
};

RaceCanvas::RaceCanvas(const vehisect::VehicleChoice& choice, const std::vector<COLORREF>& colours)
    : choice_(choice), colours_(colours) {}

RaceCanvas::~RaceCanvas() = default;

void RaceCanvas::Draw(HDC dc, const RECT& area, const std::vector<bool>& ticked, int selected, double seconds) {
  const LONG width = std::max<LONG>(area.right - area.left, 1), height = std::max<LONG>(area.bottom - area.top, 1);
  const RECT local{0, 0, width, height};
  const vehisect::RaceMap& race = choice_.race;
  const double spanX = race.maxX - race.minX, spanZ = race.maxZ - race.minZ;
  const double factor = std::min<double>(width - 8, height - 8) / std::max(spanX, spanZ);
  const Scale scale{(width - spanX * factor) / 2, height - (height - spanZ * factor) / 2, factor};
  const bool resized = !still_ || still_->size.cx != width || still_->size.cy != height;
  if (resized) {
    still_ = std::make_unique<Bitmap>(dc, width, height);
    frame_ = std::make_unique<Bitmap>(dc, width, height);
  }
  if (resized || ticked != stillTicked_ || selected != stillSelected_) {
    DrawStill(still_->dc, local, scale, choice_, colours_, ticked, selected);
    stillTicked_ = ticked, stillSelected_ = selected;
  }
  BitBlt(frame_->dc, 0, 0, width, height, still_->dc, 0, 0, SRCCOPY);
  DrawNow(frame_->dc, scale, choice_, colours_, ticked, seconds);
  BitBlt(dc, area.left, area.top, width, height, frame_->dc, 0, 0, SRCCOPY);
}

COLORREF ColourOf(const char* hex) {
  const unsigned long value = std::strtoul(hex + 1, nullptr, 16);
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}
