#include <gtest/gtest.h>

#include "isam/isam.h"
#include "isam/status.h"

namespace isam {
namespace {

struct MessageCase {
  int16_t error;
  std::string_view text;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// MessageCase; a failing case is then shown by its error number.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.error; }

class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, GivesTheEngineText) { EXPECT_EQ(IsamErrorMessage(GetParam().error), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Table, MessageTest,
    ::testing::Values(
        MessageCase{0, ""}, MessageCase{9909, ""}, MessageCase{-1, ""}, MessageCase{32767, ""},
        MessageCase{9900, "Invalid path name"}, MessageCase{9903, "File not found"},
        MessageCase{9908, "Invalid file access mode"}, MessageCase{10000, "Pagestack is smaller than MaxHeight"},
        MessageCase{10001, "Serious I/O error occurred in save mode"},
        MessageCase{10003, "Serious I/O error occurred in save mode"},
        MessageCase{10005, "Serious I/O error occurred in save mode"}, MessageCase{10006, ""},
        MessageCase{10030, "Insufficient memory for Fileblock descriptor"},
        MessageCase{10040, "Insufficient memory for Fileblock descriptor"}, MessageCase{10125, "Key length too long"},
        MessageCase{10110, "Drive not ready"}, MessageCase{10140, "Unexpected DOS error, probably a lock violation"},
        MessageCase{10164, ""}, MessageCase{10165, "Invalid key number"}, MessageCase{10174, "Invalid key number"},
        MessageCase{10179, "Invalid key number"}, MessageCase{10393, "Invalid key number"},
        MessageCase{10397, "Fileblock must be locked"}, MessageCase{10356, "Insufficient memory to allocate Fileblock"},
        MessageCase{10358, ""}, MessageCase{10359, "A lock prevents the operation"},
        MessageCase{10389, "A lock prevents the operation"}, MessageCase{10250, "No larger key found"},
        MessageCase{10265, "Sequential access not allowed"},
        MessageCase{10413, "User aborted fileblock reconstruction"},
        MessageCase{10430, "Data file or header corrupt"}));

struct ClassCase {
  int16_t error;
  int16_t error_class;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.error; }

class ClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassTest, ClassifiesTheCurrentError) {
  // IsamErrorClass takes no argument and reads the global status, so the number is planted there
  // first and cleared again for the next case.
  IsamStatus.Error = GetParam().error;
  EXPECT_EQ(IsamErrorClass(), GetParam().error_class);
  ClearIsamStatus();
}

INSTANTIATE_TEST_SUITE_P(Table, ClassTest,
                         ::testing::Values(ClassCase{0, 0}, ClassCase{9900, 1}, ClassCase{9903, 1}, ClassCase{10200, 1},
                                           ClassCase{10299, 1}, ClassCase{10410, 1}, ClassCase{10413, 1},
                                           ClassCase{10110, 2}, ClassCase{10361, 2}, ClassCase{10397, 2},
                                           ClassCase{10001, 3}, ClassCase{10009, 3}, ClassCase{10111, 4},
                                           ClassCase{10000, 4}, ClassCase{10300, 4}, ClassCase{9910, 4},
                                           ClassCase{10140, 4}, ClassCase{10390, 4}, ClassCase{10391, 99},
                                           ClassCase{10399, 99}, ClassCase{9899, 99}, ClassCase{10412, 4},
                                           ClassCase{10414, 99}, ClassCase{-5, 99}));

TEST(StatusTest, ClearKeepsTheDosErrorOfAnEarlierFailure) {
  // DOS error 5 on Open has no number of its own, so it becomes 10140 and the DOS error and
  // function are recorded beside it.
  ReportDosError(DosFunction::Open, 5);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 10140);
  ClearIsamStatus();
  EXPECT_TRUE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, 0);
  EXPECT_EQ(IsamStatus.DosError, 5);
  EXPECT_EQ(IsamStatus.DosFunction, 0x3D);
}

TEST(StatusTest, DriveNotReadyBecomes10110Once) {
  ClearIsamStatus();
  DriveNotReady = true;
  // The check consumes the flag: it turns it into error 10110 and lowers it, so the second call
  // below finds nothing to report and leaves the status Ok.
  EXPECT_TRUE(CheckCriticalError());
  EXPECT_EQ(IsamStatus.Error, 10110);
  EXPECT_FALSE(DriveNotReady);
  ClearIsamStatus();
  EXPECT_FALSE(CheckCriticalError());
  EXPECT_TRUE(IsamStatus.Ok);
}

struct DosCase {
  DosFunction function;
  uint16_t dos_error;
  int16_t error;  // 10140 when unmapped
};
void PrintTo(const DosCase& c, std::ostream* os) {
  *os << "function " << std::hex << int{static_cast<uint8_t>(c.function)} << std::dec << " DOS " << c.dos_error;
}

class DosMappingTest : public ::testing::TestWithParam<DosCase> {};

TEST_P(DosMappingTest, MapsPerFunction) {
  const DosCase& c = GetParam();
  ClearIsamStatus();
  // ClearIsamStatus leaves the DOS fields alone. Without this reset, the mapped case Open/2 would
  // still see the 5 recorded by the unmapped Create/5 before it.
  IsamStatus.DosError = 0;
  IsamStatus.DosFunction = 0;
  ReportDosError(c.function, c.dos_error);
  EXPECT_FALSE(IsamStatus.Ok);
  EXPECT_EQ(IsamStatus.Error, c.error);
  if (c.error == 10140) {
    EXPECT_EQ(IsamStatus.DosError, c.dos_error);
    EXPECT_EQ(IsamStatus.DosFunction, static_cast<uint8_t>(c.function));
  } else {
    EXPECT_EQ(IsamStatus.DosError, 0);  // left as it was
  }
  ClearIsamStatus();
}

using F = DosFunction;
INSTANTIATE_TEST_SUITE_P(
    Table, DosMappingTest,
    ::testing::Values(DosCase{F::Create, 3, 9900}, DosCase{F::Create, 4, 9901}, DosCase{F::Create, 2, 10140},
                      DosCase{F::Create, 5, 10140}, DosCase{F::Open, 2, 9903}, DosCase{F::Open, 3, 9903},
                      DosCase{F::Open, 4, 9901}, DosCase{F::Open, 12, 9908}, DosCase{F::Open, 5, 10140},
                      DosCase{F::Close, 6, 9904}, DosCase{F::Close, 5, 10140}, DosCase{F::Read, 6, 9904},
                      DosCase{F::Read, 5, 10140}, DosCase{F::Write, 6, 9904}, DosCase{F::Erase, 2, 9903},
                      DosCase{F::Erase, 3, 9903}, DosCase{F::Erase, 5, 10140}, DosCase{F::Seek, 6, 9904},
                      DosCase{F::Flush, 6, 9904}, DosCase{F::Flush, 1005, 10140}, DosCase{F::Rename, 2, 9903},
                      DosCase{F::Rename, 3, 9903}, DosCase{F::Rename, 17, 9900}, DosCase{F::Rename, 5, 10140}));

}  // namespace
}  // namespace isam
