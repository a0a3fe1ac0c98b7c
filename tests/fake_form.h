#pragma once

// A window of Vehisect as the flow sees it, without a toolkit: it records what the flow shows
// and answers what it asks as a test sets it to, and runs what a run posts in lock step.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "replay/base/paths.h"
#include "window/flow.h"

namespace vehisect::testing {

class FakeForm : public FlowWindow {
 public:
  // What the run's thread posts runs on the test's thread, in Drain, in lock step: the run
  // waits until its task has run, so that a test can stop it at a known point.
  void Post(std::function<void()> task) override {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    const std::uint64_t ticket = ++posted_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_ >= ticket; });
  }
  /// Runs what the run posts until it has ended.
  void Drain(const WindowFlow& flow) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (flow.running() && std::chrono::steady_clock::now() < deadline) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(10), [&] { return !tasks_.empty(); })) continue;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
      const std::lock_guard lock(mutex_);
      ++done_;
      changed_.notify_all();
    }
  }
  void SetBusy(bool b) override { busy = b; }
  bool busy = false;
  std::vector<std::string> calls;
  std::vector<std::filesystem::path> chosen;
  std::optional<std::filesystem::path> folder;
  std::filesystem::path program = std::filesystem::temp_directory_path();
  std::filesystem::path documents = std::filesystem::temp_directory_path() / "Documents";
  bool useRecordPtr = false;
  float value = 0;

  void SetProgressMax(int maximum) override { calls.push_back("max " + std::to_string(maximum)); }
  void SetProgressValue(int v) override { value = static_cast<float>(v); }
  void SetCaption(const std::string& caption) override { calls.push_back("caption " + caption); }
  void ShowMessage(const std::string& text, const std::string& title) override {
    calls.push_back("message " + title + ": " + text);
  }
  void CloseWindow() override { calls.push_back("close"); }
  std::vector<std::filesystem::path> ChooseReplays(const std::filesystem::path& start) override {
    calls.push_back("choose replays in " + PathToUtf8(start));
    return chosen;
  }
  std::optional<std::filesystem::path> ChooseFolder(const std::filesystem::path& replay,
                                                    const std::filesystem::path& start) override {
    calls.push_back("choose a folder for " + PathToUtf8(replay.filename()) + " in " + PathToUtf8(start));
    return folder;
  }
  void ShowWarning(const std::string& text, const std::string& details) override {
    calls.push_back("warning " + text + "\n" + details);
  }
  OtherRace AskOtherRace(const std::string& text, bool canReplace) override {
    calls.push_back("ask " + text + (canReplace ? "" : " (no Replace)"));
    return answer;
  }
  OtherRace answer = OtherRace::kStop;
  bool UseRecordPtr() const override { return useRecordPtr; }
  bool ChoosesVehicles() const override { return chooseVehicles; }
  void SetChoosesVehicles(bool ticked) override { chooseVehicles = ticked; }
  std::optional<VehicleSelection> ChooseVehicles(const VehicleChoice& choice) override {
    choices.push_back(choice);
    if (ticks.empty()) return std::nullopt;
    auto rows = ticks.front();
    ticks.pop_front();
    if (!rows) return std::nullopt;
    return VehicleSelection{*rows, part};
  }
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void ShowWaiting(const std::string& folder) override { titles.push_back("waiting: " + folder); }
  void MarkFailure() override { ++failures; }
  bool chooseVehicles = false;
  std::vector<VehicleChoice> choices;
  std::deque<std::optional<std::vector<std::size_t>>> ticks;  // the answers, in turn; then Cancel
  std::optional<RacePart> part;  // the part set with each answer
  std::vector<std::string> titles;
  int failures = 0;
  std::filesystem::path ProgramFolder() const override { return program; }
  std::filesystem::path DocumentsFolder() const override { return documents; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  std::uint64_t posted_ = 0, done_ = 0;
};

}  // namespace vehisect::testing
