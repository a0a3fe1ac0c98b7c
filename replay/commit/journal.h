#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "replay/base/file_system.h"
#include "replay/commit/run_files.h"

namespace vehisect {

/// An output as the journal of its commit lists it: the names of its files in the folder.
struct JournalEntry {
  std::uintmax_t size = 0;           ///< the new file's size in bytes
  std::filesystem::path output;      ///< the name it takes
  std::filesystem::path temporary;   ///< the new file's name until then
  std::filesystem::path backup;      ///< the second name of the older file it replaces; empty: none
};

/// The journal of the run `run`'s commit into `folder`: "journal" until every output has its
/// name on the disk, "done" from then on, while its older files are removed.
std::filesystem::path JournalPath(const std::filesystem::path& folder, const RunId& run, bool done = false);

/// The journal's text for `entries`, ended by a line that proves it whole.
std::string JournalText(const std::vector<JournalEntry>& entries);

/// The entries of a journal's text; none when it is not a whole journal.
std::optional<std::vector<JournalEntry>> ParseJournal(const std::string& text);

/// Writes the journal of `run` listing `entries`, each with its new file's size, whole and
/// with its name on the disk before any output takes its name; the error where it could not,
/// and then no journal is left.
std::error_code WriteJournal(FileSystem& files, const std::filesystem::path& folder, const RunId& run,
                             std::vector<JournalEntry> entries);

/// What the put-back of a stopped commit did: the outputs' paths (UTF-8) it gave back their
/// older file or removed, and those it could not, each with why.
struct PutBackReport {
  std::vector<std::string> restored;
  std::vector<std::string> unrestored;
};

/// Puts back the commit of the run `stopped`, proven gone, when its journal in `folder` says
/// it stopped before its outputs were all on the disk: each older file back under its name,
/// each new file of that run removed; nothing else is touched. Nothing when it left no
/// journal; a journal not whole, which no output outran, is only removed.
PutBackReport PutBackCommit(FileSystem& files, const std::filesystem::path& folder, const RunId& stopped);

}  // namespace vehisect
