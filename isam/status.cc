// IsamStatus, the lookups of an error's text and class (the named errors of
// errors.h, then the numbers nothing here raises), and the mapping of DOS
// error codes to engine errors.
#include "isam/status.h"

#include "isam/errors.h"
#include "isam/isam.h"

namespace isam {

// One record shared by the whole engine. A later failure overwrites an earlier one, so code that
// needs the first error must save it before going on.
IsamStatusRecord IsamStatus;
// Not part of IsamStatus, so saving and restoring that record, as Succeeds does, leaves this flag
// as it is.
bool DriveNotReady = false;

namespace {

struct ErrorRow {
  int16_t first;
  int16_t last;
  int16_t error_class;
  std::string_view text;
};

#define SONDRIX_ISAM_ERROR_ROW(name, number, error_class, text) {number, number, error_class, text},
constexpr ErrorRow kNamedErrors[] = {SONDRIX_ISAM_ERRORS(SONDRIX_ISAM_ERROR_ROW)};
#undef SONDRIX_ISAM_ERROR_ROW

constexpr bool NumbersAreUnique() {
  for (const ErrorRow& a : kNamedErrors) {
    for (const ErrorRow& b : kNamedErrors) {
      if (&a != &b && a.first == b.first) return false;
    }
  }
  return true;
}
static_assert(NumbersAreUnique(), "two names for one error number");

// The numbers nothing here raises, with their classes and texts (none for
// some). The first row that holds a number gives it, so a range's class
// comes after the rows inside it.
// clang-format off
constexpr ErrorRow kOtherErrors[] = {
    {0, 0, 0, ""},
    {9907, 9907, 4, "Error returning file size"},
    {9909, 9910, 4, ""},
    {10001, 10005, 3, "Serious I/O error occurred in save mode"},
    {10006, 10009, 3, ""},
    {10150, 10150, 4, "Out of handles on flush of Net-FileBlock"},
    {10165, 10179, 4, "Invalid key number"},
    {10190, 10190, 4, "Extend handle function requires DOS 3.3 or later"},
    {10191, 10191, 4, "Insufficient memory for new file handle table"},
    {10192, 10192, 4, "Unable to initialize new file handle table"},
    {10010, 10199, 4, ""},
    {10200, 10200, 1, "No matching key found"},
    {10205, 10205, 1, "Data record is locked"},
    {10240, 10240, 1, "No larger key found"},
    {10245, 10245, 1, "No smaller key found"},
    {10200, 10299, 1, ""},
    {10301, 10301, 4, "Unable to lock workstation log file"},
    {10302, 10302, 4, "Unable to unlock log file"},
    {10303, 10303, 4, "Out of workstation numbers"},
    {10304, 10304, 4, "Invalid WS number"},
    {10310, 10310, 4, "Network initialization error"},
    {10300, 10310, 4, ""},
    {10315, 10315, 4, "Network exit error"},
    {10320, 10320, 4, "Error creating Fileblock"},
    {10321, 10321, 4, "Cannot close Fileblock while it is locked"},
    {10322, 10322, 4, "Readlock unlock attempt failed"},
    {10330, 10330, 2, "Fileblock lock attempt failed"},
    {10332, 10332, 2, "Fileblock readlock attempt failed"},
    {10335, 10335, 2, "Record lock attempt failed"},
    {10340, 10340, 4, "Fileblock unlock attempt failed"},
    {10341, 10341, 4, "Readlock unlock attempt failed"},
    {10342, 10342, 4, "Fileblock unlock attempt failed"},
    {10345, 10345, 4, "Record unlock attempt failed"},
    {10355, 10355, 2, "A lock prevents the operation"},
    {10356, 10356, 4, "Insufficient memory to allocate Fileblock"},
    {10357, 10357, 4, "Unable to open dialog file"},
    {10359, 10374, 2, "A lock prevents the operation"},
    {10375, 10379, 4, "Fileblock must be locked"},
    {10380, 10389, 2, "A lock prevents the operation"},
    {10390, 10396, 99, "Invalid key number"},
    {10397, 10397, 2, "Fileblock must be locked"},
    {10398, 10398, 4, "Insufficient memory for linked lock list"},
    {10413, 10413, 1, "User aborted fileblock reconstruction"},
};
// clang-format on
constexpr int16_t kOtherClass = 99;

// The function is part of the search key because one DOS code can mean different engine errors:
// code 3 gives 9900 for Create but 9903 for Open.
struct DosMapping {
  DosFunction function;
  uint16_t dos_error;
  int16_t error;
};

// The DOS codes each function maps; any other code gives 10140.
// clang-format off
constexpr DosMapping kDosMappings[] = {
    {DosFunction::Create, 3, kInvalidPath},  {DosFunction::Create, 4, kTooManyFiles},
    {DosFunction::Open, 2, kFileNotFound},    {DosFunction::Open, 3, kFileNotFound},
    {DosFunction::Open, 4, kTooManyFiles},    {DosFunction::Open, 12, kBadAccessMode},
    {DosFunction::Close, 6, kBadDescriptor},   {DosFunction::Read, 6, kBadDescriptor},
    {DosFunction::Write, 6, kBadDescriptor},   {DosFunction::Erase, 2, kFileNotFound},
    {DosFunction::Erase, 3, kFileNotFound},   {DosFunction::Seek, 6, kBadDescriptor},
    {DosFunction::Flush, 6, kBadDescriptor},   {DosFunction::Rename, 2, kFileNotFound},
    {DosFunction::Rename, 3, kFileNotFound},  {DosFunction::Rename, 17, kInvalidPath},
};
// clang-format on

constexpr bool Contains(const ErrorRow& r, int16_t error) { return r.first <= error && error <= r.last; }

// The row of a named error, else the first other row that holds it.
const ErrorRow* RowOf(int16_t error) {
  for (const ErrorRow& r : kNamedErrors) {
    if (r.first == error) return &r;
  }
  for (const ErrorRow& r : kOtherErrors) {
    if (Contains(r, error)) return &r;
  }
  return nullptr;
}

}  // namespace

// DosError and DosFunction are left standing. After a clear they still describe the last DOS
// failure that had no mapping, so a caller that wants them empty must reset them itself.
void ClearIsamStatus() {
  IsamStatus.Ok = true;
  IsamStatus.Error = 0;
  DriveNotReady = false;
}

int16_t IsamErrorClass() {
  const ErrorRow* row = RowOf(IsamStatus.Error);
  return row != nullptr ? row->error_class : kOtherClass;
}

std::string_view IsamErrorMessage(int16_t error) {
  const ErrorRow* row = RowOf(error);
  return row != nullptr ? row->text : std::string_view();
}

// Touches neither DosError, DosFunction nor DriveNotReady, so those may still hold values from an
// earlier call.
void Fail(int16_t error) {
  IsamStatus.Ok = false;
  IsamStatus.Error = error;
}

// Without the flag, IsamStatus stays as it is and the caller goes on to judge the call's own
// result. With it, any error already in IsamStatus is replaced by 10110.
bool CheckCriticalError() {
  if (!DriveNotReady) return false;
  // Cleared as it is reported, so one absent medium yields one 10110; a second check straight
  // after returns false.
  DriveNotReady = false;
  Fail(kDriveNotReady);
  return true;
}

// Searches for the pair of function and code. Open with code 2 becomes 9903 and returns at once;
// Open with code 5 has no row and becomes 10140, with DosError 5 and DosFunction 0x3D. Attributes
// has no rows, so each of its failures ends as 10140.
void ReportDosError(DosFunction function, uint16_t dos_error) {
  for (const DosMapping& m : kDosMappings) {
    if (m.function == function && m.dos_error == dos_error) {
      Fail(m.error);
      return;
    }
  }
  Fail(kUnexpectedDosError);
  // 10140 does not say what DOS returned, so the code and the function are kept beside it. The
  // mapped path skips these two lines, which is why the fields belong to the current error only
  // when this function has just reported 10140.
  IsamStatus.DosError = dos_error;
  IsamStatus.DosFunction = static_cast<uint8_t>(function);
}

}  // namespace isam
