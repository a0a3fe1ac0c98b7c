#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "replay/base/process.h"
#include "replay/format/record.h"

namespace vehisect {

/// Hands records' fields to a function on a thread of its own, in order, so that what it does
/// with them costs the reading thread little of its time: the fields are copied in batches.
/// Where the process has a single core, the thread would only add the copying: the function
/// is then called at once, on the caller's thread.
class BackgroundTaker {
 public:
  /// Calls `take` with each record given to Take: on its thread where there are `cores` above 1.
  explicit BackgroundTaker(std::function<void(const RecordFields& record)> take, unsigned cores = UsableCores());
  /// Stops the thread, dropping the records it was not yet given.
  ~BackgroundTaker();
  /// Gives the thread the next record of the stream.
  void Take(const RecordFields& record);
  /// Waits until every record given has been taken; raises what `take` raised.
  void Finish();

 private:
  // A record's fields as offsets into its batch's text, which outlives the reader's buffer.
  struct Entry {
    bool shared, crushable;
    std::size_t vehicle;
    std::array<std::size_t, 7> at;  // where the time, position, velocity, angles, number, damage and end are
  };
  struct Batch {
    std::vector<Entry> entries;
    std::string text;
  };
  void Hand();
  void Loop();
  void TakeHere(const RecordFields& record);

  std::function<void(const RecordFields& record)> take_;
  Batch filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Batch handed_;  // given to the thread, while `full_`
  bool full_ = false;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace vehisect
