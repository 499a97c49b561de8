// Help: the paged help window on the numbered help topics, and the F6 key.
// Every screen makes ShowHelp the help procedure of its command set, so F1,
// a Help button or a "<F1>" hot spot opens help on the topic of whatever
// has the focus; the main menu and the entry screens also install
// HelpKeyHook as their key procedure.
#pragma once

#include <cstdint>

#include "ui/commands.h"

namespace help {

// The help topics, by the number the help window's index gives each.
namespace topic {
inline constexpr std::uint16_t kAddRecord = 1;           // "Add a new record"
inline constexpr std::uint16_t kDeleteRecord = 2;        // "Delete an existing record"
inline constexpr std::uint16_t kUpdateRecord = 3;        // "Update a record"
inline constexpr std::uint16_t kBrowseDatabase = 4;      // "Browse database"
inline constexpr std::uint16_t kRebuildDatabase = 5;     // "Rebuild database"
inline constexpr std::uint16_t kPrintLabel = 6;          // "Print label"
inline constexpr std::uint16_t kConfigurePrinter = 7;    // "Configure printer"
inline constexpr std::uint16_t kDatabaseFilename = 8;    // "Filename of database"
inline constexpr std::uint16_t kQuitProgram = 9;         // "Quit program"
inline constexpr std::uint16_t kIbmCharset = 10;         // "IBM Extended Character set"
inline constexpr std::uint16_t kPrinterPort = 11;        // "Printer port"
inline constexpr std::uint16_t kStartCompressed = 12;    // "Start compressed print"
inline constexpr std::uint16_t kStopCompressed = 13;     // "Stop compressed print"
inline constexpr std::uint16_t kFormFeed = 14;           // "Form Feed"
inline constexpr std::uint16_t kEightLinesPerInch = 15;  // "8 Lines Per Inch"
inline constexpr std::uint16_t kResetPrinter = 16;       // "Reset Power-up State"
inline constexpr std::uint16_t kDatabaseName = 17;       // "Database filename"
inline constexpr std::uint16_t kEditingKeys = 18;        // "Editing keys in entry screens"
inline constexpr std::uint16_t kDatabaseFiles = 19;      // "The database files"
inline constexpr std::uint16_t kDateRecorded = 20;       // "Date Recorded"
inline constexpr std::uint16_t kNoiseReduction = 21;     // "Noise Reduction"
inline constexpr std::uint16_t kBias = 22;               // "Bias"
inline constexpr std::uint16_t kArtist = 23;             // "Artist"
inline constexpr std::uint16_t kSideATitle = 24;         // "Side A Title"
inline constexpr std::uint16_t kSideBTitle = 25;         // "Side B Title"
inline constexpr std::uint16_t kTracksSideA = 26;        // "Tracks On Side A"
inline constexpr std::uint16_t kTracksSideB = 27;        // "Tracks On Side B"
inline constexpr std::uint16_t kSearchArtist = 28;       // "Name of Artist"
inline constexpr std::uint16_t kLabel = 29;              // "The cassette label"
inline constexpr std::uint16_t kHelpKeys = 30;           // "Help and the function keys"
inline constexpr std::uint16_t kBrowseScreen = 31;       // "Browse screen"
inline constexpr std::uint16_t kAbout = 32;              // "About Sondrix"
inline constexpr std::uint16_t kDialogButtons = 33;      // "Dialog buttons"
}  // namespace topic

// The request kind with which HelpKeyHook asks for help, and its topic.
inline constexpr std::uint8_t kHelpKeyKind = 100;
inline constexpr std::uint16_t kHelpKeyTopic = topic::kHelpKeys;

// Shows help topic help_index (help_index + 1 for a menu, kind 4, whose
// items are keyed from 0) in the help window, with the index of all topics
// a key away, and returns when the user closes it. The screen under the
// window is restored. When the window cannot be made, one line of plain
// text says so and the caller goes on. The object is not looked at.
void ShowHelp(std::uint8_t kind, const void* object, std::uint16_t help_index);

// A command set's key procedure: F6, when it is bound to no command, shows
// topic 30.
void HelpKeyHook(ui::CommandSet& set, int match, std::uint16_t key);

}  // namespace help
