// Dialog file replay.
//
// Dialog file (all integers little-endian):
//   offset 0   1 byte   not interpreted
//   offset 1   records, each opening with a 16-bit tag:
//
//   page record, tag 1 … 62 (the page's ItemCount n):
//     +0  2  tag = n
//     +2  2  key number k (low byte used), index 1 … KeyCount
//     +4  2  not used
//     +6  n × (KeyLen_k + 9)  the page's items, packed as on disk
//     +6 + n × (KeyLen_k + 9)   4  page number (signed, 1 and up)
//     +10 + n × (KeyLen_k + 9)  4  Leftmost (signed)
//   header record, tag 1000 (34 bytes):
//     +0  2  tag = 1000
//     +2  2  key number k, 0 (the data file) … KeyCount
//     +4  26 header image: a DataHeader for k = 0 (FirstFree, NumberFree,
//            NumRec, RecLen, KeyCount byte at 16), an IndexHeader otherwise
//            (FirstFree, NumberFree, NumPages, PageLen, Root at 16,
//            AllowDup at 20, NumKeys at 22)
//     +30 4  free-chain link L written into slot FirstFree; −2 for none
//   end record, tag 2000 (2 bytes): the log is complete.
//
// A log that ends early is applied as far as it goes. Anything that does
// not fit the Fileblock it is replayed into is a corrupt log: a slot number
// below 1 (it would write over the headers or before the file), a header
// whose shape (KeyCount, RecLen, PageLen) differs from the open Fileblock's,
// or header values that the open would refuse (isam/damage.h).
//
// Every page the log places, and every page a header counts, is left
// readable as a page the engine adds itself is: the index file holds its
// whole index record afterwards.
#include "isam/dialog_replay.h"

#include <cstring>

#include "isam/damage.h"
#include "isam/data_file.h"
#include "isam/errors.h"
#include "isam/file_layer.h"
#include "isam/index_page.h"
#include "isam/isam.h"
#include "isam/little_endian.h"
#include "isam/page_stack.h"
#include "isam/status.h"

namespace isam {
namespace {

constexpr uint16_t HeaderTag = 1000;
constexpr uint16_t EndTag = 2000;
constexpr int HeaderRecordLen = 32;  // after the tag
constexpr int ImageOffset = 2;
constexpr int LinkOffset = ImageOffset + 26;
constexpr int32_t NoLink = -2;

bool Corrupt() {
  Fail(kRepairFailed);
  return false;
}

// Makes the index file hold index records 0 … records (zero bytes where
// nothing was written), and counts them as present.
bool HoldRecords(FileblockDescriptor& fb, int32_t records) {
  const int64_t end = (int64_t{records} + 1) * fb.IndexRecLen;
  const int64_t size = SeekIsamFileEnd(fb.IndexFile);
  if (IsamStatus.Ok && size < end) {
    SeekIsamFile(fb.IndexFile, end);
    if (IsamStatus.Ok) WriteIsamFile(fb.IndexFile, nullptr, 0);  // sets the size
  }
  if (!IsamStatus.Ok) return false;
  if (records > fb.IndexRecsAllocated) fb.IndexRecsAllocated = records;
  return true;
}

// Writes a page's image through the least recently used buffer, as the
// PageStack would write it back, and leaves that buffer free.
bool WriteLoggedPage(FileblockDescriptor& fb, int k, int item_count, const uint8_t* items, int32_t page,
                     int32_t leftmost) {
  if (PageCount() == 0) return Corrupt();
  PageBuffer* b = TakeLeastRecentlyUsed();
  if (b == nullptr) return false;
  const int key_len = fb.Key(k).KeyLen;
  b->Page.SetItemCount(item_count);
  b->Page.SetLeftmost(leftmost);
  std::memcpy(b->Page.Item(1), items, static_cast<size_t>(UsedPageLen(item_count, key_len) - PageHeaderLen));
  Unpack(b->Page, key_len);
  b->Owner = &fb;
  b->KeyNumber = static_cast<uint8_t>(k);
  b->PageNumber = page;
  WritePage(b, true);
  // The buffer holds no page afterwards, whether or not the image got out.
  b->Owner = nullptr;
  b->Dirty = false;
  return IsamStatus.Ok && HoldRecords(fb, page);
}

bool ReplayPage(FileblockDescriptor& fb, IsamFile& log, int item_count) {
  uint8_t key_number[2];
  ReadIsamFileExact(log, key_number, sizeof key_number);
  if (!IsamStatus.Ok) return false;
  const int k = key_number[0];
  if (k < 1 || k > fb.KeyCount) return Corrupt();
  const int item_bytes = item_count * (fb.Key(k).KeyLen + 9);
  uint8_t rest[10 + PageSize * ItemStride];  // unused, items, page, Leftmost
  ReadIsamFileExact(log, rest, static_cast<uint32_t>(10 + item_bytes));
  if (!IsamStatus.Ok) return false;
  const int32_t page = GetInt32(rest + 2 + item_bytes);
  if (page < 1) return Corrupt();
  return WriteLoggedPage(fb, k, item_count, rest + 2, page, GetInt32(rest + 6 + item_bytes));
}

// The log must describe this Fileblock; loading another shape would make
// later reads overrun their buffers or misplace every slot.
bool FitsFileblock(FileblockDescriptor& fb, int k, const uint8_t* image) {
  if (k == 0) {
    return GetInt32(image + kRecLenAt) == fb.Key(0).RecLen && static_cast<int8_t>(image[kKeyCountAt]) == fb.KeyCount;
  }
  return GetInt32(image + kPageLenAt) == fb.Key(k).PageLen();
}

// Writes link into the first four bytes of slot `slot` of file k.
bool WriteFreeLink(FileblockDescriptor& fb, int k, int32_t slot, const uint8_t* link) {
  if (slot < 1) return Corrupt();
  if (k == 0) {
    WriteIsamBlock(fb.DataFile, RecordPosition(fb, slot), 4, link);
  } else {
    WriteIsamBlock(fb.IndexFile, PagePosition(fb, k, slot), 4, link);
  }
  return IsamStatus.Ok;
}

// The header fields of an image, into a descriptor of key k.
void DecodeImage(int k, const uint8_t* image, KeyDescriptor& d) {
  d.FirstFree = GetInt32(image + kFirstFreeAt);
  d.NumberFree = GetInt32(image + kNumberFreeAt);
  d.NumRec = GetInt32(image + kNumRecAt);  // NumPages of an index
  d.RecLen = GetInt32(image + kRecLenAt);  // PageLen of an index
  if (k == 0) return;
  d.Root = GetInt32(image + kRootAt);
  d.AllowDup = image[kAllowDupAt] != 0;
  d.NumKeys = GetInt32(image + kNumKeysAt);
}

bool ImageIsSound(FileblockDescriptor& fb, int k, const uint8_t* image) {
  KeyDescriptor d = fb.Key(k);
  DecodeImage(k, image, d);
  return k == 0 ? DataHeaderIsSound(d) : IndexHeaderIsSound(d);
}

// The pages the image counts are present afterwards, so that none of them
// is short to read and a new page is never laid over one of them.
bool LoadImage(FileblockDescriptor& fb, int k, const uint8_t* image) {
  KeyDescriptor& d = fb.Key(k);
  DecodeImage(k, image, d);
  if (k == 0) {
    fb.KeyCount = static_cast<int8_t>(image[kKeyCountAt]);
    return true;
  }
  return HoldRecords(fb, d.NumPages());
}

bool ReplayHeader(FileblockDescriptor& fb, IsamFile& log) {
  uint8_t record[HeaderRecordLen];
  ReadIsamFileExact(log, record, sizeof record);
  if (!IsamStatus.Ok) return false;
  const int k = GetUint16(record);
  const uint8_t* image = record + ImageOffset;
  if (k > fb.KeyCount || !FitsFileblock(fb, k, image) || !ImageIsSound(fb, k, image)) {
    return Corrupt();
  }
  if (GetInt32(record + LinkOffset) != NoLink && !WriteFreeLink(fb, k, GetInt32(image), record + LinkOffset)) {
    return false;
  }
  if (!LoadImage(fb, k, image)) return false;
  WriteHeader(fb, k, 0);
  fb.Key(k).HeaderModified = false;
  return IsamStatus.Ok;
}

enum class Next { More, End, Stop };

Next ReplayRecord(FileblockDescriptor& fb, IsamFile& log) {
  uint8_t tag_bytes[2];
  ReadIsamFileExact(log, tag_bytes, sizeof tag_bytes);
  if (!IsamStatus.Ok) return Next::Stop;
  const uint16_t tag = GetUint16(tag_bytes);
  bool ok = false;
  if (tag >= 1 && tag <= PageSize) {
    ok = ReplayPage(fb, log, tag);
  } else if (tag == HeaderTag) {
    ok = ReplayHeader(fb, log);
  } else if (tag == EndTag) {
    return Next::End;
  } else {
    Corrupt();
  }
  return ok ? Next::More : Next::Stop;
}

// Leaves only byte 0 of the log.
bool ResetLog(IsamFile& log) {
  SeekIsamFile(log, 1);
  if (IsamStatus.Ok) WriteIsamFile(log, nullptr, 0);
  if (IsamStatus.Ok) FlushIsamFile(log, false);
  return IsamStatus.Ok;
}

// A complete log: the data header goes out with InUse 0 and both files are
// made to reach the disk.
bool FinishFileblock(FileblockDescriptor& fb) {
  WriteHeader(fb, 0, 0);
  if (IsamStatus.Ok) FlushIsamFile(fb.DataFile, false);
  if (IsamStatus.Ok && fb.KeyCount > 0) FlushIsamFile(fb.IndexFile, false);
  return IsamStatus.Ok;
}

}  // namespace

void ReplayDialogFile(FileblockDescriptor& fb) {
  ClearIsamStatus();
  DiscardFileblockPages(fb);
  IsamFile& log = fb.DialogFile;
  SeekIsamFile(log, 1);
  if (!IsamStatus.Ok) {
    Corrupt();
    return;
  }
  Next next = Next::More;
  while (next == Next::More) next = ReplayRecord(fb, log);
  bool ok = false;
  if (next == Next::End) {
    ok = FinishFileblock(fb) && ResetLog(log);
  } else if (IsamStatus.Error == kFileReadError) {
    ClearIsamStatus();  // cut short: what was read stands
    ok = ResetLog(log);
  }
  if (ok) {
    ClearIsamStatus();
  } else {
    Corrupt();
  }
}

}  // namespace isam
