#include "replay/commit/folder_lock.h"

#include <ctime>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/base/process.h"

namespace vehisect {
namespace {

constexpr char kLockHeading[] =
    "Vehisect is putting its outputs into this folder. Remove this file only if no Vehisect runs here.\n";

// A lock file is a few short lines: anything longer is not one.
constexpr std::size_t kLockLimit = 4096;

// Who holds a lock, as its file says.
struct Holder {
  std::string host, machine, boot, processes;  // processes: the namespace of its number
  unsigned long process = 0;
  std::uint64_t started = 0;
  RunId run;
  std::string since;
};

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

std::string LockText(const RunId& run) {
  std::ostringstream text;
  text << kLockHeading << "host=" << HostName() << "\nmachine=" << MachineId() << "\nprocess=" << run.process
       << "\nstarted=" << ProcessStart(run.process) << "\nprocesses=" << ProcessNamespace() << "\nboot=" << BootId()
       << "\nrun=" << run.run
       << "\nsince=" << UtcNow() << "\n";
  return text.str();
}

// The holder a lock file's text names; none when it names none (the lock file of an older
// version still being written, one cut short, or not a lock file), which is never taken over.
std::optional<Holder> ParseLock(const std::string& text) {
  if (text.size() > kLockLimit || !text.starts_with(kLockHeading) || !text.ends_with('\n')) return std::nullopt;
  std::map<std::string, std::string> fields;
  std::istringstream lines(text.substr(std::string_view(kLockHeading).size()));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  for (const char* key : {"host", "process", "started", "boot", "run", "since"}) {
    if (fields.count(key) == 0) return std::nullopt;
  }
  Holder holder;
  try {
    holder.process = std::stoul(fields["process"]);
    holder.started = std::stoull(fields["started"]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  holder.host = fields["host"];
  holder.machine = fields["machine"];  // none in an older version's lock
  holder.boot = fields["boot"];
  holder.processes = fields["processes"];  // none in an older version's lock
  holder.run = {holder.process, fields["run"]};
  holder.since = fields["since"];
  return holder;
}

// Whether the holder's process number is one of this process's numbering, where alone it tells
// which process it is: a run in a container of its own numbers its processes apart.
bool SameProcesses(const Holder& holder) { return holder.processes == ProcessNamespace(); }

// Whether the holder ran in this very start of this computer, where its process tells.
bool ThisBoot(const Holder& holder) {
  const bool thisMachine = !holder.machine.empty() && holder.machine == MachineId();
  // Boot ids are random; where there are none (Windows, or no /proc), the machine must tell.
  return holder.host == HostName() && holder.boot == BootId() && (!holder.boot.empty() || thisMachine);
}

// Whether the lock of `holder`, seen as `sight` says, is proven stale: no run can hold it.
// Where neither the computer nor its processes prove it, its claim must: free, where the file
// system takes claims.
bool Stale(const Holder& holder, const Sight& sight) {
  const bool claimed = sight.hold->claimed();
  if (sight.busy || holder.host != HostName()) return false;  // another computer's processes cannot be seen
  if (ThisBoot(holder)) {
    if (!SameProcesses(holder)) return claimed;  // its number names another process here
    if (holder.process == ThisProcess()) return claimed;  // a run of this process holds its lock's claim
    const bool seen = holder.started != 0 && ProcessStart(ThisProcess()) != 0;
    return seen ? ProcessStart(holder.process) != holder.started : claimed;
  }
  // The same computer started again since (after a crash and a restart); a computer of the
  // same name has another machine id.
  const bool thisMachine = !holder.machine.empty() && holder.machine == MachineId();
  if (thisMachine && !holder.boot.empty() && !BootId().empty()) return true;
  return claimed;
}

// Whether the holder is known to be a live run: the lock is then let go of soon, as a run's
// commit is short.
bool Live(const std::optional<Holder>& holder, const Sight& sight) {
  return sight.busy || (holder && ThisBoot(*holder) && SameProcesses(*holder) && holder->started != 0 &&
                        (holder->process == ThisProcess() || ProcessStart(holder->process) == holder->started));
}

// Whether another run made or claimed the file first: it lets go of it soon.
bool Taken(const std::error_code& ec) {
  return ec == std::errc::file_exists || ec == std::errc::device_or_resource_busy;
}

std::string TypeName(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  return type == file_type::directory ? "a folder" : type == file_type::symlink ? "a link" : "a special file";
}

[[noreturn]] void Refuse(const std::filesystem::path& lock, const Sight& sight, const std::optional<Holder>& holder,
                         std::chrono::milliseconds wait) {
  if (Live(holder, sight)) {
    throw ReplayError(PathToUtf8(lock), 0, "to put the outputs into the folder",
                      "another run still writing to it after " + std::to_string(wait.count() / 1000) + " s; try again");
  }
  const std::string who = holder ? "process " + std::to_string(holder->process) + " on " +
                                       (holder->host.empty() ? "an unnamed computer" : holder->host) + " since " +
                                       holder->since
                                 : "a run that did not say who it is";
  throw ReplayError(PathToUtf8(lock), 0, "to put the outputs into the folder",
                    "it locked by " + who + "; try again, or remove that file if no Vehisect runs there");
}

}  // namespace

FolderLock::FolderLock(FileSystem& files, const std::filesystem::path& folder, std::chrono::milliseconds wait,
                       const CancelToken* cancel, const std::function<void()>& waiting, const RunId& run)
    : files_(files),
      path_(FolderOf(folder) / kLockFileName),
      own_(FolderOf(folder) / (kLockFileName + RunFileTail({run, 0, "new"}))),
      text_(LockText(run)) {
  try {
    Acquire(wait, cancel, waiting);
  } catch (...) {
    if (held_) {
      held_.reset();
      files_.Remove(own_);
    }
    throw;
  }
}

void FolderLock::Acquire(std::chrono::milliseconds wait, const CancelToken* cancel, const std::function<void()>& waiting) {
  const std::string shown = PathToUtf8(path_.parent_path());
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool told = false;
  for (;;) {
    // Before every attempt to take the lock, as before every take-over: a run stopped while it
    // waits changes nothing.
    if (cancel != nullptr && cancel->requested()) throw ReplayError::Cancelled(shown);
    if (Take()) return;
    Sight sight;
    if (!See(path_, sight)) continue;  // let go of meanwhile
    const std::optional<Holder> holder = ParseLock(sight.bytes);
    if (holder && sight.hold->Names(path_) && Stale(*holder, sight)) {
      if (cancel != nullptr && cancel->requested()) throw ReplayError::Cancelled(shown);
      if (TakeOver(sight, holder->run)) continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // What blocks is named: the pin of a takeover that did not end, where one does.
      Sight pin;
      if (!blocker_.empty() && See(blocker_, pin)) Refuse(blocker_, pin, ParseLock(pin.bytes), wait);
      Refuse(path_, sight, holder, wait);
    }
    // Only a run that may be at work is waited for aloud: one proven gone, or that names no
    // one, is named when the time runs out.
    if (!told && waiting && (Live(holder, sight) || (holder && holder->host != HostName()))) {
      waiting();
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool FolderLock::See(const std::filesystem::path& file, Sight& sight) const {
  if (const std::error_code ec = files_.Look(file, kLockLimit, sight)) {
    if (ec == std::errc::no_such_file_or_directory) return false;
    throw ReplayError(PathToUtf8(file), 0, "a lock file it can read", ec.message());
  }
  if (sight.type != std::filesystem::file_type::regular) {
    throw ReplayError(PathToUtf8(file), 0, "the folder's lock file",
                      TypeName(sight.type) + "; remove it if no Vehisect runs there");
  }
  return true;
}

bool FolderLock::Make(const std::filesystem::path& file) {
  std::error_code ec;
  held_ = files_.CreateNew(file, text_, ec);
  if (Taken(ec)) return false;
  if (!ec && (ec = files_.Flush(file))) {
    // Never left behind half made: under the lock's name it would lock the folder for good.
    held_.reset();
    files_.Remove(file);
  }
  if (ec) throw ReplayError(PathToUtf8(path_.parent_path()), 0, "a folder it can lock to put the outputs into", ec.message());
  return true;
}

bool FolderLock::Take() {
  // No step of the file system gives a name only where none is: the lock file is made under
  // its name. No run takes an unfinished lock over, so a pause while it is written only makes
  // others wait.
  if (direct_) return Make(path_);
  // Whole, claimed and on the disk before it takes the lock's name: the name never holds
  // anything less, even after a power loss.
  if (!held_ && !Make(own_)) return false;
  std::error_code ec = files_.LinkNew(own_, path_);
  // NFS may lose the answer to a link it made, and answer the link's retry with EEXIST.
  if (!ec || (ec == std::errc::file_exists && held_->Names(path_))) {
    ownLeft_ = static_cast<bool>(files_.Remove(own_));  // the lock's name holds it now
    return true;
  }
  if (ec == std::errc::not_supported) ec = files_.RenameNew(own_, path_);  // no hard links: FAT, exFAT
  if (ec == std::errc::not_supported) {
    held_.reset();
    files_.Remove(own_);
    direct_ = true;
    return Take();
  }
  if (!ec || Taken(ec)) return !ec;
  throw ReplayError(PathToUtf8(path_.parent_path()), 0, "a folder it can lock to put the outputs into", ec.message());
}

std::filesystem::path FolderLock::PinOf(const RunId& holder) const {
  return path_.parent_path() / (kLockFileName + RunFileTail({holder, 0, "old"}));
}

bool FolderLock::TakeOver(const Sight& sight, const RunId& stale) { return TakeAway(path_, sight, stale, 0); }

bool FolderLock::TakeAway(const std::filesystem::path& file, const Sight& sight, const RunId& holder, int depth) {
  // A pin that only one run can make for the file of this holder, naming the run that makes
  // it, as a lock file does: no two runs take the file away, one made since is never taken,
  // and a pin whose run was stopped is taken away in turn, as a stale lock is.
  const std::filesystem::path pin = PinOf(holder);
  std::error_code ec;
  std::unique_ptr<Hold> token = files_.CreateNew(pin, text_, ec);
  if (Taken(ec)) {
    Sight seen;
    if (depth < 3 && See(pin, seen)) {
      const std::optional<Holder> taker = ParseLock(seen.bytes);
      if (taker && seen.hold->Names(pin) && Stale(*taker, seen) && TakeAway(pin, seen, taker->run, depth + 1)) return false;
    }
    if (depth == 0) blocker_ = pin;
    return false;
  }
  if (!ec) ec = files_.Flush(pin);  // a pin cut short by a power loss would name no run
  bool taken = false;
  if (!ec) taken = sight.hold->Names(file) && !files_.Remove(file);
  token.reset();
  files_.Remove(pin);
  if (ec) throw ReplayError(PathToUtf8(path_.parent_path()), 0, "a folder it can lock to put the outputs into", ec.message());
  if (taken && depth == 0) {
    stopped_ = holder;
    blocker_.clear();
  }
  return taken;
}

std::error_code FolderLock::Release() {
  if (ownLeft_) ownLeft_ = static_cast<bool>(files_.Remove(own_));  // a second try
  if (!held_) return {};
  // Removed while still held, so that no run of this process takes it for a stale one, and only
  // while the name holds this run's own file.
  const std::error_code ec = held_->Names(path_) ? files_.Remove(path_) : std::error_code();
  held_.reset();
  return ec;
}

bool FolderLock::Kept() const { return held_ && held_->Names(path_); }

bool FolderLock::Locks(const std::filesystem::path& folder) const {
  Sight sight;
  return !files_.Look(FolderOf(folder) / kLockFileName, kLockLimit, sight) && sight.bytes == text_;
}

FolderLock::~FolderLock() { Release(); }

}  // namespace vehisect
