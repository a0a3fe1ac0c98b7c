#include "replay/commit/journal.h"

#include <sstream>

#include "replay/base/paths.h"

namespace vehisect {
namespace {

constexpr char kHeading[] = "Vehisect's journal of a commit; the next run into this folder reads it.\n";
constexpr char kEnd[] = "end\n";

// A journal lists a run's outputs, a line each: anything longer is not one.
constexpr std::streamoff kJournalLimit = 1 << 20;

std::optional<std::uintmax_t> SizeOf(FileSystem& files, const std::filesystem::path& file) {
  const std::unique_ptr<std::istream> in = files.Read(file);
  if (!*in || !in->seekg(0, std::ios::end)) return std::nullopt;
  return static_cast<std::uintmax_t>(in->tellg());
}

}  // namespace

std::filesystem::path JournalPath(const std::filesystem::path& folder, const RunId& run, bool done) {
  return RunFilePath(folder, "", {run, 0, done ? "done" : "journal"});
}

std::string JournalText(const std::vector<JournalEntry>& entries) {
  // A line each: the size, then the names, between slashes, which no file name holds.
  std::string text = kHeading;
  for (const JournalEntry& entry : entries) {
    text += std::to_string(entry.size) + "/" + PathToUtf8(entry.output) + "/" + PathToUtf8(entry.temporary) + "/" +
            PathToUtf8(entry.backup) + "\n";
  }
  return text + kEnd;
}

std::optional<std::vector<JournalEntry>> ParseJournal(const std::string& text) {
  if (!text.starts_with(kHeading) || !text.ends_with(kEnd)) return std::nullopt;
  std::istringstream lines(text.substr(std::string_view(kHeading).size()));
  std::vector<JournalEntry> entries;
  for (std::string line; std::getline(lines, line) && line != "end";) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '/');) fields.push_back(field);
    if (line.ends_with('/')) fields.emplace_back();
    if (fields.size() != 4 || fields[1].empty() || fields[2].empty() || fields[0].empty() ||
        fields[0].find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    entries.push_back({std::stoull(fields[0]), PathFromUtf8(fields[1]), PathFromUtf8(fields[2]), PathFromUtf8(fields[3])});
  }
  return entries;
}

std::error_code WriteJournal(FileSystem& files, const std::filesystem::path& folder, const RunId& run,
                             std::vector<JournalEntry> entries) {
  for (JournalEntry& entry : entries) {
    const auto size = SizeOf(files, folder / entry.temporary);
    if (!size) return std::make_error_code(std::errc::no_such_file_or_directory);
    entry.size = *size;
  }
  const std::filesystem::path journal = JournalPath(folder, run);
  std::error_code ec;
  if (!files.CreateNew(journal, JournalText(entries), ec)) return ec;
  // The outputs' new files and the journal have their names on the disk before any rename does.
  if (!(ec = files.Flush(journal)) && !(ec = files.FlushFolder(folder))) return {};
  files.Remove(journal);  // never left half made, for the next run to read
  return ec;
}

namespace {

// Puts back the output `entry` of a stopped commit into `report`.
void PutBackOne(FileSystem& files, const std::filesystem::path& folder, const JournalEntry& entry, PutBackReport& report) {
  // An output whose new file still has its run's name never took its own, and still holds its
  // older file: the second name of that one is no longer needed.
  if (std::filesystem::exists(files.Status(folder / entry.temporary))) {
    if (!entry.backup.empty()) files.Remove(folder / entry.backup);
    return;
  }
  const std::filesystem::path output = folder / entry.output;
  std::error_code ec;
  if (!entry.backup.empty()) {
    ec = files.Rename(folder / entry.backup, output);
    if (ec) report.unrestored.push_back(PathToUtf8(output) + " (its older file " + PathToUtf8(entry.backup) + ": " + ec.message() + ")");
  } else if (SizeOf(files, output) == entry.size) {
    // A file of another size was given the name since: it is not that run's to take away.
    ec = files.Remove(output);
    if (ec) report.unrestored.push_back(PathToUtf8(output) + " (new: " + ec.message() + ")");
  } else {
    return;
  }
  if (!ec) report.restored.push_back(PathToUtf8(output));
}

}  // namespace

PutBackReport PutBackCommit(FileSystem& files, const std::filesystem::path& folder, const RunId& stopped) {
  PutBackReport report;
  const std::filesystem::path journal = JournalPath(folder, stopped);
  std::string text(kJournalLimit, '\0');
  {
    // Closed before it is removed: Windows removes no file held open.
    const std::unique_ptr<std::istream> in = files.Read(journal);
    if (!*in) return report;
    in->read(text.data(), kJournalLimit);
    text.resize(static_cast<std::size_t>(in->gcount()));
  }
  // Cut short, it was never on the disk whole: no output of that run took its name.
  if (const std::optional<std::vector<JournalEntry>> entries = ParseJournal(text)) {
    for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry) PutBackOne(files, folder, *entry, report);
    files.FlushFolder(folder);
  }
  // Read once: what could not be put back is named now, and its older file left under its run
  // file's name, which the cleanup names too.
  if (const std::error_code ec = files.Remove(journal)) report.unrestored.push_back(PathToUtf8(journal) + " (" + ec.message() + ")");
  return report;
}

}  // namespace vehisect
