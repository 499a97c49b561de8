// The file layer's seam for tests: a record of the operations each file
// receives, and faults that make a chosen operation fail. It is off unless a
// test switches it on; the program never does.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

enum class IoOp : uint8_t {
  Create, Open, Close, Read, Write, Seek, Erase, Rename, Flush, Attributes
};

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

}  // namespace platform
