// Whether the PageStack is as the engine must leave it after any call,
// however that call ended. Free of any test framework, so that the fuzz
// targets use the same check.
#pragma once

#include <string>

namespace isam::test {

// Empty when the PageStack is sound: its PageCount buffers lie on one ring
// whose links agree both ways, and no free buffer is marked dirty. With
// all_free, no buffer may hold a page either (every Fileblock is closed).
// Otherwise it says what is wrong.
std::string PageStackFault(bool all_free = false);

}  // namespace isam::test
