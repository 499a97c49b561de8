// The engine-internal side of IsamStatus: the drive-not-ready flag and the
// turning of a failed DOS call into an engine error.
#pragma once

#include <cstdint>

#include "isam/isam.h"

namespace isam {

// Set when a file operation met a drive whose medium is absent; turned into
// 10110 by CheckCriticalError, cleared by ClearIsamStatus.
extern bool DriveNotReady;

// The DOS functions whose failures the engine maps.
enum class DosFunction : uint8_t {
  Create = 0x3C,
  Open = 0x3D,
  Close = 0x3E,
  Read = 0x3F,
  Write = 0x40,
  Erase = 0x41,
  Seek = 0x42,
  Attributes = 0x43,
  Flush = 0x45,
  Rename = 0x56,
};

// Called right after each DOS call: true (and 10110 reported) when the drive
// was not ready; the call's own result is then ignored.
bool CheckCriticalError();

// Reports the failure of a DOS call: the engine error its code maps to for
// that function, else 10140 with DosError and DosFunction.
void ReportDosError(DosFunction function, uint16_t dos_error);

// Ok false with that error.
void Fail(int16_t error);

// Runs one engine step on its own, whatever status it is entered with:
// true when it succeeded (the status is then as it was before), false with
// the step's failure in IsamStatus.
template <class Step>
bool Succeeds(Step step) {
  const IsamStatusRecord before = IsamStatus;
  IsamStatus.Ok = true;
  IsamStatus.Error = 0;
  step();
  if (!IsamStatus.Ok) return false;
  IsamStatus = before;
  return true;
}

// Runs a step whose outcome must not show (a close once the outcome is
// known, a mark put back after a failure): IsamStatus is afterwards as it
// was before the step.
template <class Step>
void KeepingIsamStatus(Step step) {
  const IsamStatusRecord kept = IsamStatus;
  step();
  IsamStatus = kept;
}

// Runs a step after which a failure already in IsamStatus still stands;
// from a sound status the step's own failure shows.
template <class Step>
void KeepingFailure(Step step) {
  if (IsamStatus.Ok) {
    step();
  } else {
    KeepingIsamStatus(step);
  }
}

}  // namespace isam
