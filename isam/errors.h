// The error numbers the engine reports in IsamStatus.Error, one name each,
// for every number that the engine raises or that a caller tests. Their
// texts and classes are the tables in status.cc, which keep every number of
// the message table (and the ranges nothing here raises) in number order.
// Several operations report the same failure under numbers of
// their own, so that the number alone says which call failed.
#pragma once

#include <cstdint>

namespace isam {

// DOS failures mapped to engine errors.
inline constexpr int16_t kInvalidPath = 9900;
inline constexpr int16_t kTooManyFiles = 9901;
inline constexpr int16_t kDirectoryFull = 9902;
inline constexpr int16_t kFileNotFound = 9903;
inline constexpr int16_t kBadDescriptor = 9904;
inline constexpr int16_t kReadTooLong = 9905;
inline constexpr int16_t kWriteTooLong = 9906;
inline constexpr int16_t kBadAccessMode = 9908;

// The PageStack, the Fileblock's files and its descriptors.
inline constexpr int16_t kPageStackTooSmall = 10000;
// Also the open of a Fileblock changed and never closed properly.
inline constexpr int16_t kDamagedIndex = 10010;
inline constexpr int16_t kAlreadyOpen = 10011;
inline constexpr int16_t kBadRecLen = 10020;
inline constexpr int16_t kOpenNoDescriptorMemory = 10030;
inline constexpr int16_t kMakeNoDescriptorMemory = 10040;
inline constexpr int16_t kBadKeyCount = 10050;
inline constexpr int16_t kMakeKeyTooLong = 10055;
inline constexpr int16_t kTooManyKeysOrReadError = 10060;
inline constexpr int16_t kFileReadError = 10070;
inline constexpr int16_t kFileWriteError = 10075;
inline constexpr int16_t kNotOpen = 10080;
inline constexpr int16_t kMakeNoFileblockMemory = 10090;
inline constexpr int16_t kOpenNoFileblockMemory = 10100;
inline constexpr int16_t kDriveNotReady = 10110;
inline constexpr int16_t kIncompatibleFileblock = 10120;
inline constexpr int16_t kAddKeyTooLong = 10125;
inline constexpr int16_t kPutRecordZero = 10130;
inline constexpr int16_t kDeleteRecordZero = 10135;
// DosError and DosFunction in IsamStatus say which DOS call failed how.
inline constexpr int16_t kUnexpectedDosError = 10140;
inline constexpr int16_t kCloseFailed = 10160;

// A key number out of range, one number per call.
inline constexpr int16_t kBadKeyApproxPos = 10165;
inline constexpr int16_t kBadKeyApproxAt = 10166;
inline constexpr int16_t kBadKeyFind = 10170;
inline constexpr int16_t kBadKeyClear = 10171;
inline constexpr int16_t kBadKeyNext = 10172;
inline constexpr int16_t kBadKeyPrev = 10173;
inline constexpr int16_t kBadKeySearch = 10175;
inline constexpr int16_t kBadKeyAdd = 10178;
inline constexpr int16_t kBadKeyDelete = 10179;
inline constexpr int16_t kBadKeyEnableSeq = 10390;
inline constexpr int16_t kBadKeyDisableSeq = 10393;
inline constexpr int16_t kBadKeySeqEnabled = 10396;

inline constexpr int16_t kRepairFailed = 10180;

// The key searches' refusals: nothing was wrong but the key looked for.
inline constexpr int16_t kNoKeyAtOrAbove = 10210;
inline constexpr int16_t kKeyNotFound = 10220;  // DeleteKey
inline constexpr int16_t kDuplicateKey = 10230;
inline constexpr int16_t kNoLargerKey = 10250;
inline constexpr int16_t kSeqNextRefused = 10255;
inline constexpr int16_t kNoSmallerKey = 10260;
inline constexpr int16_t kSeqPrevRefused = 10265;
inline constexpr int16_t kNoMatchingEntry = 10270;
inline constexpr int16_t kApproxAtIndexEmpty = 10280;
inline constexpr int16_t kApproxPosIndexEmpty = 10285;
// Every refusal of a key search lies in this range.
constexpr bool IsKeySearchRefusal(int16_t error) { return error >= 10200 && error <= 10299; }

// The rebuild.
inline constexpr int16_t kDataFileNotFound = 10410;
inline constexpr int16_t kNoWorkBuffers = 10411;
inline constexpr int16_t kRecordSectionTooLong = 10412;

inline constexpr int16_t kApproxAtBadScale = 10420;
inline constexpr int16_t kApproxPosBadScale = 10425;
inline constexpr int16_t kDamagedData = 10430;

}  // namespace isam
