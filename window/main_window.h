#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "window/flow.h"

class QCheckBox;
class QLabel;
class QStackedLayout;
class QProgressBar;
class QPushButton;

/// The program's one window: "Open" chooses replays and splits each into its own folder, with
/// a progress bar, the "Use demoRecordPtr" option and "Choose vehicles"; replays may also be
/// dropped on it.
class MainWindow : public QWidget, public vehisect::FlowWindow {
  Q_OBJECT

 public:
  /// A window whose runs read and write through `files`; it splits `replays` as soon as it is
  /// shown, with "Choose vehicles" ticked when `chooseVehicles`.
  explicit MainWindow(vehisect::FileSystem& files, std::vector<std::filesystem::path> replays = {},
                      bool chooseVehicles = false, QWidget* parent = nullptr);

  /// Whether a run is on, for tests.
  bool Running() const { return flow_.running(); }

  // FlowWindow: what the flow shows and asks.
  void SetProgressMax(int maximum) override;
  void SetProgressValue(int value) override;
  void SetCaption(const std::string& caption) override;
  void SetTitle(const std::string& title) override;
  void ShowWaiting(const std::string& folder) override;
  void SetBusy(bool busy) override;
  void MarkFailure() override;
  void CloseWindow() override;
  void Post(std::function<void()> task) override;
  void ShowMessage(const std::string& text, const std::string& title) override;
  void ShowWarning(const std::string& text, const std::string& details) override;
  vehisect::OtherRace AskOtherRace(const std::string& text, bool canReplace) override;
  std::vector<std::filesystem::path> ChooseReplays(const std::filesystem::path& folder) override;
  std::optional<std::filesystem::path> ChooseFolder(const std::filesystem::path& replay,
                                                    const std::filesystem::path& folder) override;
  std::optional<vehisect::VehicleSelection> ChooseVehicles(const vehisect::VehicleChoice& choice) override;
  bool UseRecordPtr() const override;
  bool ChoosesVehicles() const override;
  void SetChoosesVehicles(bool ticked) override;
  std::filesystem::path ProgramFolder() const override;
  std::filesystem::path DocumentsFolder() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LayOut();
  QWidget* BarPlace(int unit);
  void OnOpenClicked();

  QPushButton* openButton_;
  QProgressBar* progressBar_;
  QLabel* waiting_;  // where the bar is, while a run waits for another
  QStackedLayout* barPlace_ = nullptr;
  QCheckBox* recordPtrBox_;
  QCheckBox* chooseVehiclesBox_;
  vehisect::WindowFlow flow_;
};
