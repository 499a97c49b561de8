// The engine's errors: one table of every number the engine raises or a
// caller tests, each row its name, number, class and text. The names here
// (kInvalidPath...) and the message and class lookups of status.cc are both
// made from it, so a name cannot drift from its text. Several operations
// report the same failure under numbers of their own, so that the number
// alone says which call failed. The numbers nothing here raises keep their
// texts and classes in status.cc.
//
// The class: 0 no error, 1 a refusal or a file not there, 2 a condition that
// may pass (a drive not ready, a lock), 3 a failure in save mode, 4 a fault
// in the files or the call, 99 a number with no class.
#pragma once

#include <cstdint>

namespace isam {

// X(name, number, class, text)
// clang-format off
#define SONDRIX_ISAM_ERRORS(X)                                                                      \
  /* DOS failures mapped to engine errors. */                                                     \
  X(InvalidPath,             9900, 1, "Invalid path name")                                        \
  X(TooManyFiles,            9901, 4, "Too many open files")                                      \
  X(DirectoryFull,           9902, 4, "Current directory is full")                                \
  X(FileNotFound,            9903, 1, "File not found")                                           \
  X(BadDescriptor,           9904, 4, "Invalid file descriptor")                                  \
  X(ReadTooLong,             9905, 4, "Read request exceeds 64K bytes")                           \
  X(WriteTooLong,            9906, 4, "Write request exceeds 64K bytes")                          \
  X(BadAccessMode,           9908, 4, "Invalid file access mode")                                 \
  /* The PageStack, the Fileblock's files and its descriptors. */                                 \
  X(PageStackTooSmall,      10000, 4, "Pagestack is smaller than MaxHeight")                      \
  /* Also the open of a Fileblock changed and never closed properly. */                           \
  X(DamagedIndex,           10010, 4, "Index file probably corrupt")                              \
  X(AlreadyOpen,            10011, 4, "Specified FileBlock already opened")                       \
  X(BadRecLen,              10020, 4, "Record length out of range")                               \
  X(OpenNoDescriptorMemory, 10030, 4, "Insufficient memory for Fileblock descriptor")             \
  X(MakeNoDescriptorMemory, 10040, 4, "Insufficient memory for Fileblock descriptor")             \
  X(BadKeyCount,            10050, 4, "Invalid number of keys specified")                         \
  X(MakeKeyTooLong,         10055, 4, "Key length too long")                                      \
  X(TooManyKeysOrReadError, 10060, 4, "Too many keys, or file read error")                        \
  X(FileReadError,          10070, 4, "File read error")                                          \
  X(FileWriteError,         10075, 4, "File write error")                                         \
  X(NotOpen,                10080, 4, "Fileblock not open")                                       \
  X(MakeNoFileblockMemory,  10090, 4, "Insufficient memory to allocate Fileblock")                \
  X(OpenNoFileblockMemory,  10100, 4, "Insufficient memory to allocate Fileblock")                \
  X(DriveNotReady,          10110, 2, "Drive not ready")                                          \
  X(IncompatibleFileblock,  10120, 4, "KeyLen or PageSize incompatible with Fileblock")           \
  X(AddKeyTooLong,          10125, 4, "Key length too long")                                      \
  X(PutRecordZero,          10130, 4, "Attempt to write to record number 0")                      \
  X(DeleteRecordZero,       10135, 4, "Attempt to delete record 0")                               \
  /* DosError and DosFunction in IsamStatus say which DOS call failed how. */                     \
  X(UnexpectedDosError,     10140, 4, "Unexpected DOS error, probably a lock violation")          \
  X(CloseFailed,            10160, 4, "Fileblock not correctly closed")                           \
  /* A key number out of range, one number per call. */                                           \
  X(BadKeyApproxPos,        10165, 4, "Invalid key number")                                       \
  X(BadKeyApproxAt,         10166, 4, "Invalid key number")                                       \
  X(BadKeyFind,             10170, 4, "Invalid key number")                                       \
  X(BadKeyClear,            10171, 4, "Invalid key number")                                       \
  X(BadKeyNext,             10172, 4, "Invalid key number")                                       \
  X(BadKeyPrev,             10173, 4, "Invalid key number")                                       \
  X(BadKeySearch,           10175, 4, "Invalid key number")                                       \
  X(BadKeyAdd,              10178, 4, "Invalid key number")                                       \
  X(BadKeyDelete,           10179, 4, "Invalid key number")                                       \
  X(RepairFailed,           10180, 4, "Attempt to repair Fileblock failed")                       \
  /* The key searches' refusals: nothing was wrong but the key looked for. */                     \
  X(NoKeyAtOrAbove,         10210, 1, "No key found and no larger keys available")                \
  X(KeyNotFound,            10220, 1, "Key to delete was not found")                              \
  X(DuplicateKey,           10230, 1, "Cannot add duplicate key")                                 \
  X(NoLargerKey,            10250, 1, "No larger key found")                                      \
  X(SeqNextRefused,         10255, 1, "Sequential access not allowed")                            \
  X(NoSmallerKey,           10260, 1, "No smaller key found")                                     \
  X(SeqPrevRefused,         10265, 1, "Sequential access not allowed")                            \
  X(NoMatchingEntry,        10270, 1, "No matching key and record number found")                  \
  X(ApproxAtIndexEmpty,     10280, 1, "Index empty")                                              \
  X(ApproxPosIndexEmpty,    10285, 1, "Index empty")                                              \
  X(BadKeyEnableSeq,        10390, 4, "Invalid key number")                                       \
  X(BadKeyDisableSeq,       10393, 4, "Invalid key number")                                       \
  X(BadKeySeqEnabled,       10396, 4, "Invalid key number")                                       \
  /* The rebuild. */                                                                              \
  X(DataFileNotFound,       10410, 1, "Data file not found")                                      \
  X(NoWorkBuffers,          10411, 4, "Insufficient heap space for work buffers")                 \
  X(RecordSectionTooLong,   10412, 4, "Record section length exceeds 64K")                        \
  X(ApproxAtBadScale,       10420, 4, "Relative position or scale invalid")                       \
  X(ApproxPosBadScale,      10425, 4, "Relative position or scale invalid")                       \
  X(DamagedData,            10430, 4, "Data file or header corrupt")
// clang-format on

#define SONDRIX_ISAM_ERROR_NAME(name, number, error_class, text) inline constexpr int16_t k##name = number;
SONDRIX_ISAM_ERRORS(SONDRIX_ISAM_ERROR_NAME)
#undef SONDRIX_ISAM_ERROR_NAME

// Every refusal of a key search lies in this range.
constexpr bool IsKeySearchRefusal(int16_t error) { return error >= 10200 && error <= 10299; }

}  // namespace isam
