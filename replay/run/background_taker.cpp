/*
 * Moves records' fields from the reading thread to a worker that calls `take`, through two
 * batches. Take copies each record's text into the filling batch, with offsets. When that batch is
 * full, Hand swaps it into the single handed slot under the mutex, first waiting until the worker
 * has emptied that slot. Loop swaps the slot into its own batch, clears full_ and rebuilds each
 * record from the offsets. Finish rethrows, after the join, what TakeHere caught.
 */
#include "replay/run/background_taker.h"

#include <string_view>
#include <utility>

namespace vehisect {

BackgroundTaker::BackgroundTaker(std::function<void(const RecordFields& record)> take, unsigned cores)
    : take_(std::move(take)) {
  if (cores > 1) thread_ = std::thread([this] { Loop(); });
}

BackgroundTaker::~BackgroundTaker() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    full_ = false;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundTaker::Take(const RecordFields& record) {
  if (!thread_.joinable()) {
    TakeHere(record);
    return;
  }
  std::string& text = filling_.text;
  Entry& entry = filling_.entries.emplace_back(Entry{record.shared, record.crushable, record.vehicle, {}});
  std::size_t k = 0;
  for (const std::string_view field : {record.time, record.position, record.velocity, record.angles, record.number, record.damage}) {
    entry.at[k++] = text.size();
    text.append(field);
  }
  // The seventh offset closes the last field, so field k spans at[k] to at[k+1]: a time "1.25"
  // then a position "1,2,3" give at 0, 4 and 9.
  entry.at[k] = text.size();
  // Large enough that the threads seldom wait for each other, small enough to stay in cache.
  if (filling_.entries.size() == 4096 || text.size() >= (1 << 20)) Hand();
}

void BackgroundTaker::Hand() {
  std::unique_lock<std::mutex> lock(mutex_);
  // At most one batch waits: the reader blocks here until the worker has taken the last one.
  changed_.wait(lock, [this] { return !full_; });
  std::swap(filling_, handed_);
  full_ = true;
  lock.unlock();
  changed_.notify_all();
  filling_.entries.clear();
  filling_.text.clear();
}

void BackgroundTaker::Loop() {
  Batch working;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return full_ || stopping_; });
      // Finish hands its last batch before setting stopping_, so full_ holds and that batch is
      // taken before the loop ends; the destructor clears full_ instead, so it ends at once.
      if (!full_) return;
      std::swap(handed_, working);
      full_ = false;
    }
    changed_.notify_all();
    const std::string_view text = working.text;
    for (const Entry& e : working.entries) {
      const auto field = [&](std::size_t k) { return text.substr(e.at[k], e.at[k + 1] - e.at[k]); };
      TakeHere({e.shared, e.vehicle, field(0), field(1), field(2), e.crushable, field(3), field(4), field(5)});
    }
    working.entries.clear();
    working.text.clear();
  }
}

void BackgroundTaker::TakeHere(const RecordFields& record) {
  if (error_) return;  // the records after a failure are dropped
  try {
    take_(record);
  } catch (...) {
    error_ = std::current_exception();  // kept for Finish
  }
}

void BackgroundTaker::Finish() {
  if (!thread_.joinable()) {
    if (error_) std::rethrow_exception(error_);
    return;
  }
  if (!filling_.entries.empty()) Hand();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (error_) std::rethrow_exception(error_);
}

}  // namespace vehisect
