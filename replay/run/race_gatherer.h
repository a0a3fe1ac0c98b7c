#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/format/record.h"
#include "replay/run/listing.h"
#include "replay/run/timeline.h"

namespace vehisect {

/// Gathers a race's map from its records as they are read, in little memory.
class RaceGatherer {
 public:
  /// For a replay of `vehicles` vehicles and the object-location lines `objects`; of the part
  /// `part` of its race alone, where there is one.
  RaceGatherer(std::size_t vehicles, const std::vector<std::string>& objects,
               const std::optional<RacePart>& part = std::nullopt);
  ~RaceGatherer();
  RaceGatherer(const RaceGatherer&) = delete;
  RaceGatherer& operator=(const RaceGatherer&) = delete;
  /// Takes the next record of the stream.
  void Take(const RecordFields& record);
  /// Puts the race taken into `listing`: its map, and each vehicle's race.
  void Finish(ReplayListing& listing);

 private:
  struct Vehicle;
  std::optional<double> TakeVelocity(Vehicle& v, std::string_view line);
  void TakeSample(std::size_t k, const RecordFields& record, std::optional<double> seconds, const GroundPoint& point,
                  std::optional<double> mph, bool reset);
  void TakeObject(const RecordFields& record, std::optional<double> seconds);
  void Add(Vehicle& v, GroundPoint point);
  std::optional<PartFilter> part_;
  RaceMap map_;
  std::vector<VehicleRace> races_;
  std::vector<Vehicle> state_;
  TimelineBuilder timeline_;
  std::optional<double> start_;  // the race's first time that is a number
  bool begun_ = false;
  std::optional<double> first_, last_;  // the race's first record's time and its last's, in seconds
};

}  // namespace vehisect
