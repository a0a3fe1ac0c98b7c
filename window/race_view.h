#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "window/sentences.h"

/// The race seen from above, as the Qt window draws it: the level's objects, and each
/// vehicle's path in its colour, those ticked full and the others faint, the selected one on
/// top; at the timeline's time, each vehicle ticked as a marker pointing where it heads, its
/// path after that time faint, and the objects that moved where they were.
class RaceView : public QWidget {
  Q_OBJECT

 public:
  /// A view of the race of `choice`, each vehicle's path in its row's colour, every one ticked.
  RaceView(const vehisect::VehicleChoice& choice, QWidget* parent);
  /// Draws the vehicles `ticked` full, and vehicle `selected` (or none, -1) on top.
  void Show(const std::vector<bool>& ticked, int selected);
  /// Draws the race at `seconds` on its timeline.
  void SetTime(double seconds);
  QSize sizeHint() const override { return {360, 360}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawStill(QPainter& painter) const;
  void Place(QPainter& painter) const;
  void DrawPath(QPainter& painter, std::size_t k, bool full, bool on) const;
  void DrawNow(QPainter& painter) const;

  vehisect::RaceMap race_;
  vehisect::Timeline timeline_;
  double time_ = 0;
  std::vector<std::vector<vehisect::GroundPoint>> paths_;
  std::vector<QColor> colours_;
  std::vector<bool> ticked_;
  int selected_ = -1;
  QPixmap still_;  // what does not move as the race plays, drawn again only when it changes
};
