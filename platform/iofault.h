// The file layer's seam for tests: a record of the operations each file
// receives, and faults that make a chosen operation fail. It is off unless a
// test switches it on; the program never does.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

enum class IoOp : uint8_t { Create, Open, Close, Read, Write, Seek, Erase, Rename, Flush, Attributes, Allocate };

// One operation on a file: where (the file position for reads and writes)
// and how many bytes were asked for.
struct IoEvent {
  IoOp op;
  int64_t position;
  uint32_t bytes;
};

// Switches the record on (forgetting earlier events and faults) or off.
void RecordIo(bool on);
bool IoRecordOn();

// Events on the file of that name, in order, since the record was switched
// on or last cleared.
std::vector<IoEvent> IoEvents(std::string_view name);
uint32_t IoCount(std::string_view name, IoOp op);
// Forgets the events (faults stay armed).
void ClearIoEvents();

// The nth (1 = the next) operation of that kind on that file, counted from
// now, fails with errno `error`. For a write, ENOSPC makes it a short write.
void FailIo(std::string_view name, IoOp op, uint32_t nth, int error);
// The same for every such operation from the nth on.
void FailIoFrom(std::string_view name, IoOp op, uint32_t nth, int error);

// Called by the file layer before each operation: records it and returns
// the errno to fail it with, or 0 to let it run.
int NoteIo(std::string_view name, IoOp op, int64_t position, uint32_t bytes);

// A disk that stays full, or that can no longer be written: on every file.
// With ENOSPC, every call from the nth on (1 = the next) that needs new
// space (a write or an allocation past a file's end, a new file) fails
// with it; with any other errno (EROFS, EACCES), every call from the nth
// on that changes a file or opens one for writing fails with that. Until
// LiftDiskFault or RecordIo. With ENOSPC, a disk that had `room` bytes
// left lets that many of the first refused writes through first, as a
// short write: the rest of it, and every later one, fails.
void FailDiskFrom(uint32_t nth, int error, uint32_t room = 0);
// Called by the file layer for a write the disk fault refuses: how many
// of its `wanted` bytes still reach the file.
uint32_t TakeDiskRoom(uint32_t wanted);
void LiftDiskFault();
// The calls the armed disk fault has counted so far, struck or not.
uint32_t DiskCallsCounted();

// What a call does to the disk, for the disk fault.
struct DiskUse {
  bool changes = false;  // writes, makes, erases or renames a file
  bool grows = false;    // needs new space on the disk
};
bool DiskFaultArmed();
// Called by the file layer before each call that may change the disk while
// a disk fault is armed: the errno to fail it with, or 0.
int NoteDiskUse(DiskUse use);

}  // namespace platform
