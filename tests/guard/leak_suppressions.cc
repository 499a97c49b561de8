// Linked into every test program: the leak checker of the sanitizer build
// reads the suppressions in tests/lsan.supp, and so do the programs a test
// starts (the test build, sondrix-tapes, probes), which inherit LSAN_OPTIONS.
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() { return "suppressions=" SONDRIX_LSAN_SUPPRESSIONS; }

namespace {
const bool kChildrenToo = [] { return ::setenv("LSAN_OPTIONS", __lsan_default_options(), 0) == 0; }();
}  // namespace
#endif
