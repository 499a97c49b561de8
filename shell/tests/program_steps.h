// The steps a user takes through the whole program, shared by the tests
// that drive it in a terminal, and what its data file holds afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal.h"

namespace programsteps {

// The copy of the program in `dir`, started there as a user without
// privileges (root may write anywhere), so that the folder's and the
// files' permission bits decide.
testsupport::Terminal StartAsUnprivilegedUser(const testsupport::ScratchDir& dir);

void PassTitleScreen(testsupport::Terminal& t);
void StartAtMenu(testsupport::Terminal& t);
// "Quit program", and the end with exit code 0.
void Quit(testsupport::Terminal& t);
// "Add a new record" with only the artist typed, accepted and confirmed.
void AddTape(testsupport::Terminal& t, std::string_view artist);

// Offsets of fields in a stored tape record.
inline constexpr std::size_t kDateAt = 4, kArtistAt = 4 + 19 + 8 + 8;
// One counted string of the live records of the data file, in record order.
std::vector<std::string> StoredTexts(const testsupport::ScratchDir& dir, std::size_t field_at);
std::vector<std::string> StoredArtists(const testsupport::ScratchDir& dir);

}  // namespace programsteps
