#include "window/race_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "window/timeline_player.h"

namespace {

// The stretches of `points` as one path, each begun at a point that starts one.
QPainterPath Stretches(const std::vector<vehisect::GroundPoint>& points) {
  QPainterPath path;
  for (const vehisect::GroundPoint& p : points) {
    if (p.starts) path.moveTo(p.x, p.z);
    else path.lineTo(p.x, p.z);
  }
  return path;
}

}  // namespace

RaceView::RaceView(const vehisect::VehicleChoice& choice, QWidget* parent)
    : QWidget(parent), race_(choice.race), timeline_(choice.timeline), ticked_(choice.rows.size(), true) {
  for (const vehisect::VehicleChoice::Row& row : choice.rows) {
    paths_.push_back(row.path);
    colours_.emplace_back(QString::fromStdString(row.colour));
  }
  setObjectName("RacePicture");
  setMinimumSize(240, 240);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RaceView::Show(const std::vector<bool>& ticked, int selected) {
  ticked_ = ticked;
  selected_ = selected;
  still_ = QPixmap();
  update();
}

void RaceView::SetTime(double seconds) {
  time_ = seconds;
  update();
}

void RaceView::paintEvent(QPaintEvent*) {
  // A frame of the race playing draws only what moved over the rest, kept as it was drawn.
  const QSize pixels = size() * devicePixelRatioF();
  if (still_.size() != pixels) {
    still_ = QPixmap(pixels);
    still_.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&still_);
    DrawStill(painter);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, still_);
  painter.setRenderHint(QPainter::Antialiasing);
  Place(painter);
  DrawNow(painter);
}

// The level square, as large as the view allows, x to the right and z up.
void RaceView::Place(QPainter& painter) const {
  const double width = race_.maxX - race_.minX, height = race_.maxZ - race_.minZ;
  const double scale = std::min((this->width() - 16) / width, (this->height() - 16) / height);
  painter.translate((this->width() - width * scale) / 2, (this->height() + height * scale) / 2);
  painter.scale(scale, -scale);
  painter.translate(-race_.minX, -race_.minZ);
}

void RaceView::DrawStill(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor("#f7f7f2"));
  Place(painter);
  painter.setPen(QPen(QColor("#cccccc"), 0));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(0, 0, 8192, 8192));
  painter.setPen(Qt::NoPen);
  // Small and light, as in the saved picture: the paths stand out over hundreds of objects.
  painter.setBrush(QColor("#c4c4c4"));
  for (const vehisect::GroundPoint& p : race_.objects) painter.drawRect(QRectF(p.x - 20, p.z - 20, 40, 40));
  for (std::size_t k = 0; k < paths_.size(); ++k) {
    if (static_cast<int>(k) != selected_) DrawPath(painter, k, ticked_[k], false);
  }
  if (selected_ >= 0 && static_cast<std::size_t>(selected_) < paths_.size()) {
    DrawPath(painter, static_cast<std::size_t>(selected_), ticked_[static_cast<std::size_t>(selected_)], true);
  }
}

// The race at the timeline's time: where the vehicles ticked have yet to go faint, each of them
// a marker in its colour pointing where it heads, and the objects that moved where they were.
void RaceView::DrawNow(QPainter& painter) const {
  const double unit = 1 / painter.transform().m11();  // a pixel in feet
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor("#555555"));
  for (const vehisect::ObjectPlace& p : vehisect::ObjectsAt(timeline_, time_)) {
    painter.drawRect(QRectF(p.x - 4 * unit, p.z - 4 * unit, 8 * unit, 8 * unit));
  }
  for (std::size_t k = 0; k < timeline_.vehicles.size() && k < ticked_.size(); ++k) {
    if (!ticked_[k]) continue;
    // Over the path drawn full, in the background's colour: the way still to go looks faint.
    QPen veil(QColor(247, 247, 242, 190), 3);
    veil.setCosmetic(true);
    painter.setPen(veil);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Stretches(vehisect::WayAhead(timeline_.vehicles[k], time_)));
    const std::optional<vehisect::Sample> at = vehisect::SampleAt(timeline_.vehicles[k], time_);
    if (!at) continue;
    QPolygonF dart;
    for (const auto& [dx, dy] : vehisect::DartCorners(at->heading)) dart << QPointF(at->x + dx * unit, at->z + dy * unit);
    QPen outline(Qt::white, 2);
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(colours_[k]);
    painter.drawPolygon(dart);
  }
}

void RaceView::DrawPath(QPainter& painter, std::size_t k, bool full, bool on) const {
  const std::vector<vehisect::GroundPoint>& path = paths_[k];
  if (path.empty()) return;
  QColor colour = colours_[k];
  colour.setAlpha(full ? 255 : 60);
  const QPainterPath line = Stretches(path);
  // In pixels whatever the scale: cosmetic pens.
  QPen pen(colour, on ? 4 : 2);
  pen.setCosmetic(true);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(line);
  const double unit = 6 / painter.transform().m11();  // 6 px in feet
  painter.setPen(QPen(Qt::white, 0));
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(path.front().x, path.front().z), unit, unit);
  QPen end(colour, 2);
  end.setCosmetic(true);
  painter.setPen(end);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(path.back().x - unit, path.back().z - unit, 2 * unit, 2 * unit));
}
