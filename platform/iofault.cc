#include "platform/iofault.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace platform {
namespace {

struct FileEvent {
  std::string name;
  IoEvent event;
};

struct Fault {
  std::string name;
  IoOp op;
  uint32_t remaining;  // operations still to pass before it strikes
  bool sticky;         // strikes every time after that
  int error;
};

struct DiskFault {
  bool armed = false;
  uint32_t nth = 0;
  int error = 0;
  uint32_t counted = 0;
  uint32_t room = 0;  // bytes the disk still takes of the first write it refuses
};

struct IoRecord {
  bool on = false;
  std::vector<FileEvent> events;
  std::vector<Fault> faults;
  DiskFault disk;
};

// Never destroyed, so that files closed at program exit can still be
// recorded.
IoRecord& Record() {
  static auto* record = new IoRecord;
  return *record;
}

// Counts the operation against each armed fault; the errno of the first
// that strikes, or 0.
int Strike(std::string_view name, IoOp op) {
  int error = 0;
  std::vector<Fault>& faults = Record().faults;
  for (auto it = faults.begin(); it != faults.end();) {
    if (it->name != name || it->op != op) {
      ++it;
      continue;
    }
    if (it->remaining > 1) {
      --it->remaining;
      ++it;
      continue;
    }
    if (error == 0) error = it->error;
    it = it->sticky ? it + 1 : faults.erase(it);
  }
  return error;
}

void Arm(std::string_view name, IoOp op, uint32_t nth, int error, bool sticky) {
  Record().faults.push_back({std::string(name), op, nth == 0 ? 1 : nth, sticky, error});
}

}  // namespace

void RecordIo(bool on) {
  Record() = IoRecord{};
  Record().on = on;
}

bool IoRecordOn() { return Record().on; }

std::vector<IoEvent> IoEvents(std::string_view name) {
  std::vector<IoEvent> result;
  for (const FileEvent& e : Record().events) {
    if (e.name == name) result.push_back(e.event);
  }
  return result;
}

uint32_t IoCount(std::string_view name, IoOp op) {
  uint32_t count = 0;
  for (const FileEvent& e : Record().events) {
    if (e.name == name && e.event.op == op) ++count;
  }
  return count;
}

void ClearIoEvents() { Record().events.clear(); }

void FailIo(std::string_view name, IoOp op, uint32_t nth, int error) { Arm(name, op, nth, error, false); }

void FailIoFrom(std::string_view name, IoOp op, uint32_t nth, int error) { Arm(name, op, nth, error, true); }

int NoteIo(std::string_view name, IoOp op, int64_t position, uint32_t bytes) {
  if (!Record().on) return 0;
  Record().events.push_back({std::string(name), {op, position, bytes}});
  return Strike(name, op);
}

void FailDiskFrom(uint32_t nth, int error, uint32_t room) {
  Record().disk = DiskFault{true, nth == 0 ? 1 : nth, error, 0, error == ENOSPC ? room : 0};
}

uint32_t TakeDiskRoom(uint32_t wanted) {
  DiskFault& disk = Record().disk;
  const uint32_t taken = std::min(wanted, disk.room);
  disk.room -= taken;
  return taken;
}

void LiftDiskFault() { Record().disk.armed = false; }

uint32_t DiskCallsCounted() { return Record().disk.counted; }

bool DiskFaultArmed() { return Record().disk.armed; }

int NoteDiskUse(DiskUse use) {
  DiskFault& disk = Record().disk;
  if (!disk.armed) return 0;
  const bool counts = disk.error == ENOSPC ? use.grows : use.changes;
  if (!counts) return 0;
  return ++disk.counted >= disk.nth ? disk.error : 0;
}

}  // namespace platform
