#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "replay/base/file_system.h"
#include "replay/commit/run_files.h"

namespace vehisect {

/// Clears what other runs left in `folder`, under its lock, for the run `own`: a commit of the
/// run `stopped` (whose lock was taken over) put back by its journal, then every run file of a
/// run proven gone that holds nothing the player may need. `notice` hears, a line each, what
/// was put back, removed, or left and what each file left is. The error where the folder
/// cannot be listed.
std::error_code CleanLeftovers(FileSystem& files, const std::filesystem::path& folder, const RunId& own,
                               const std::optional<RunId>& stopped,
                               const std::function<void(const std::string&)>& notice);

}  // namespace vehisect
