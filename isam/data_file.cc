#include "isam/data_file.h"

#include "isam/isam.h"
#include "isam/status.h"

namespace isam {

void ReadDataHeader(FileblockDescriptor&, uint8_t& in_use) { in_use = 0; Fail(10070); }
void WriteDataHeader(FileblockDescriptor&, uint8_t) { Fail(10075); }
void NewRecordSlot(FileblockDescriptor&, int32_t&) { Fail(10070); }
void FreeRecordSlot(FileblockDescriptor&, int32_t) { Fail(10075); }
void MarkInUse(FileblockDescriptor&) { Fail(10075); }

void AddRec(Fileblock, int32_t&, const void*) { ClearIsamStatus(); Fail(10075); }
void GetRec(Fileblock, int32_t, void*) { ClearIsamStatus(); Fail(10070); }
void PutRec(Fileblock, int32_t, const void*) { ClearIsamStatus(); Fail(10075); }
void DeleteRec(Fileblock, int32_t) { ClearIsamStatus(); Fail(10075); }
int32_t UsedRecCount(Fileblock fb) { return fb->Key(0).NumRec - fb->Key(0).NumberFree; }

}  // namespace isam
