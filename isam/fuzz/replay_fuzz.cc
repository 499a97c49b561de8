// Fuzz target: OpenFileblock of a sound copy of F beside a damaged dialog
// file, which the open replays into F's files.
//
//   byte 0  the sound copy of F (Shape, modulo kShapes)
//   byte 1  the PageStack's size (BuffersFor)
//   byte 2  how far F is walked afterwards (steps of kWalkUnit)
//   rest    the dialog file
//
// When the replay is refused (10180) the log stays where it is. When the
// open succeeds the log is gone, and F as the replay left it must close
// and open again: every page it wrote or counted is there to be read, and
// its headers are ones the open accepts. Then F is walked and changed; the
// replay may have laid damage for the checks to find, but nothing may
// crash, and after a close without failure F opens again or is refused
// as damaged.
#include <cstdint>
#include <string>

#include "isam/errors.h"
#include "isam/fuzz/fuzz_support.h"
#include "isam/isam.h"

namespace isam::fuzz {
namespace {

constexpr int kWalkUnit = 16;
// Keys beyond the sound copies' records, enough to split a leaf.
constexpr uint32_t kNewKeys = 70;
constexpr uint32_t kFirstNew = 9000;

void Walk(Fileblock fb, int k, bool forward, int steps) {
  ClearKey(fb, k);
  int32_t rec = 0;
  std::string key;
  for (int n = 0; n < steps; ++n) {
    if (forward) {
      NextKey(fb, k, rec, key);
    } else {
      PrevKey(fb, k, rec, key);
    }
    if (!IsamStatus.Ok) return;
    if (key.size() > static_cast<size_t>(KeyLenOf(fb, k))) {
      Finding("a key longer than its index's KeyLen after a replay");
    }
  }
}

void WorkOn(Fileblock fb, int steps) {
  for (int k = 1; k <= kKeyCount; ++k) {
    Walk(fb, k, true, steps);
    Walk(fb, k, false, steps);
    for (uint32_t n = kFirstNew; n < kFirstNew + kNewKeys; ++n) {
      AddKey(fb, k, static_cast<int32_t>(n), KeyOf(k, n));
    }
    for (uint32_t n = kFirstNew; n < kFirstNew + kNewKeys; ++n) {
      DeleteKey(fb, k, static_cast<int32_t>(n), KeyOf(k, n));
    }
  }
}

}  // namespace
}  // namespace isam::fuzz

using namespace isam::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const FileblockFiles& files = SoundFiles(static_cast<Shape>(in.Byte() % kShapes));
  const Run run(BuffersFor(in.Byte()), 1 << 20);
  const int steps = (in.Byte() + 1) * kWalkUnit;
  WriteFile(kDataFile, files.data);
  WriteFile(kIndexFile, files.index);
  WriteFile(kDialogFile, in.Rest());
  isam::Fileblock fb = nullptr;
  isam::OpenFileblock(fb, kBase);
  if (!isam::IsamStatus.Ok) {
    if (isam::IsamStatus.Error == isam::kRepairFailed) {
      Expect(FileExists(kDialogFile), "a refused dialog file was erased");
    }
    return 0;
  }
  Expect(!FileExists(kDialogFile), "a replayed dialog file was left");
  isam::CloseFileblock(fb);
  Expect(isam::IsamStatus.Ok, "a replayed F does not close");
  isam::OpenFileblock(fb, kBase);
  Expect(isam::IsamStatus.Ok, "a replayed F does not open again: " + std::to_string(isam::IsamStatus.Error));
  WorkOn(fb, steps);
  isam::CloseFileblock(fb);
  if (isam::IsamStatus.Ok) ExpectOpensAgain(true);
  return 0;
}
