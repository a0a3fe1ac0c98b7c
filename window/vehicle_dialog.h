#pragma once

#include <QDialog>
#include <cstddef>
#include <optional>
#include <vector>

#include "window/sentences.h"

class QCheckBox;
class QDialogButtonBox;
class QPushButton;
class QTreeWidget;
class RaceView;
class TimelinePanel;

/// The Qt window's "Choose vehicles" dialog: a replay's vehicles, each with a box to tick and
/// its numbers, the picture of the race beside them, the timeline under it (Escape clears a
/// part set there before it closes the dialog), "All vehicles", "Save picture...", "Split" and
/// "Cancel". Never larger than the screen's work area.
class VehicleDialog : public QDialog {
  Q_OBJECT

 public:
  /// The dialog of `choice` over `parent`, every row ticked.
  VehicleDialog(const vehisect::VehicleChoice& choice, QWidget* parent);
  /// The rows ticked, from 0.
  std::vector<std::size_t> Ticked() const;
  /// The part of the race set on the timeline; none: the whole race.
  std::optional<vehisect::RacePart> Part() const;

 private:
  QDialogButtonBox* Buttons();
  void OnTime(double seconds);
  void FillRows(const vehisect::VehicleChoice& choice);
  void FitToScreen();
  void OnRowChanged();
  void OnAllClicked();
  void OnSavePicture();

  const vehisect::VehicleChoice& choice_;
  QTreeWidget* rows_;
  QCheckBox* all_;
  RaceView* picture_;
  TimelinePanel* timeline_;
  QPushButton* split_ = nullptr;
  QPushButton* save_ = nullptr;
  int naturalWidth_ = 0;  // the columns' width, each as wide as its texts
};
