// vehisect-playback: plays a replay's race in the Qt "Choose vehicles" dialog at 8x, as a
// player would with ] and Space, for a few seconds of the clock, and tells the frames drawn a
// second and the processor time taken, of one core. Run offscreen: bench/playback REPLAY.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSlider>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "replay/base/system_files.h"
#include "replay/run/listing.h"
#include "window/sentences.h"
#include "window/vehicle_dialog.h"

namespace {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts what is painted of the race's picture.
class PaintCounter : public QObject {
 public:
  int frames = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++frames;
    return false;
  }
};

void Key(QWidget* widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vehisect-playback REPLAY\n");
    return 2;
  }
  const std::filesystem::path replay = argv[1];
  const vehisect::ReplayListing listing = vehisect::ListReplay(vehisect::SystemFiles(), replay, replay.parent_path());
  const vehisect::VehicleChoice choice = vehisect::ChoiceOf(replay, listing);
  VehicleDialog dialog(choice, nullptr);
  dialog.show();
  PaintCounter counter;
  dialog.findChild<QWidget*>("RacePicture")->installEventFilter(&counter);
  auto* slider = dialog.findChild<QSlider*>("Timeline");
  QElapsedTimer clock;
  double cpu = 0;
  QTimer::singleShot(500, [&] {
    for (int i = 0; i < 3; ++i) Key(slider, Qt::Key_BracketRight, "]");
    Key(slider, Qt::Key_Space, " ");
    counter.frames = 0;
    cpu = ProcessorSeconds();
    clock.start();
    QTimer::singleShot(5000, [&] {
      const double wall = static_cast<double>(clock.elapsed()) / 1000, used = ProcessorSeconds() - cpu;
      std::printf("playing %zu vehicles at 8x: %.1f frames a second, %.0f %% of one core (%.1f s of the clock)\n",
                  choice.rows.size(), counter.frames / wall, 100 * used / wall, wall);
      Key(slider, Qt::Key_Space, " ");
      cpu = ProcessorSeconds();
      QTimer::singleShot(2000, [&] {
        std::printf("paused: %.0f %% of one core\n", 100 * (ProcessorSeconds() - cpu) / 2);
        app.quit();
      });
    });
  });
  return app.exec();
}
