// The help texts. Each page holds at most 16 lines of at most 58 code page
// 437 characters; the help window shows one page at a time. The screens ask
// for topics by number, so the numbers are part of the program: 1-9 the main
// menu items, 10-16 the printer setup fields, 17 the database name, 20-27 the
// tape form, 28 the search, 30 the F6 key, 31 the browser, 33 the dialogs.
#include "help/help_topics.h"

#include <algorithm>

#include "help/help.h"

namespace help {
namespace {

constexpr std::string_view kAddRecord[] = {
    R"("Add a new record" opens the tape entry form with a blank
tape. Today's date is filled in, Noise Reduction is "Yes"
and Bias is "Chrome"; every other field is empty.

Type the details of the recording into the fields. The
form is taller than its window: it scrolls as the cursor
moves, and PgUp and PgDn page through it.

When the tape is complete, press F2 (or click <F2> on the
frame) and choose Ok in the Confirmation dialog. The tape
is then stored in the database, filed under its artist
and its two side titles. Cancel in the dialog takes you
back to the form with everything you typed still there.

Esc, F4 or a click on <Esc> leaves the form and stores
nothing.)",
    R"(A tape that you accepted becomes the current tape, and
"Print label" on the main menu prints its label. This is
so even when the tape could not be stored: a message then
tells you why, and the label still shows what you typed.

Keys in the form:
  F1          help on the field that has the cursor
  F2          accept the form (asks for confirmation)
  F3          delete from the cursor to the end of field
  F4, Esc     leave the form without storing
  F5          clear the whole field
  F6          help on the help keys
  PgUp, PgDn  page through the form

See also "Editing keys in entry screens" in the index.)",
};

constexpr std::string_view kDeleteRecord[] = {
    R"("Delete an existing record" removes one tape from the
database. First type the name of the artist, or any part
of it, in upper or lower case, and press F2.

Sondrix then offers, one at a time and in artist order,
each tape whose artist contains what you typed. For every
tape it shows the artist and the two side titles and asks
whether this is the record that you wish to delete:

  Y   delete the tape shown, at once: there is no
      further question, so look before you press it
  N   go on to the next matching tape

A click on <Yes> or <No> on the window's frame does the
same. Other keys are ignored while a tape is offered.)",
    R"(When no more tapes match, "NO MATCH FOUND" is shown for
a moment and nothing is deleted. Each tape is offered only
once; the search does not start again at the beginning.

An empty name offers every tape that has an artist.

Esc, F4 or a click on <Esc> in the name prompt returns to
the main menu without searching.

After this command there is no current tape to print:
"Print label" asks you to add or edit a tape first.

The space of a deleted tape is used again by the next
tape you add. "Rebuild database" packs the files.)",
};

constexpr std::string_view kUpdateRecord[] = {
    R"("Update a record" changes a tape that is already in the
database. First type the name of the artist, or any part
of it, in upper or lower case, and press F2.

Sondrix then offers, one at a time and in artist order,
each tape whose artist contains what you typed, showing
its artist and side titles:

  Y   edit the tape shown in the tape entry form
  N   go on to the next matching tape

A click on <Yes> or <No> on the frame does the same. When
no more tapes match, "NO MATCH FOUND" is shown for a
moment and nothing is changed.

Esc in the name prompt returns to the main menu.)",
    R"(In the tape entry form, change what you need and press
F2, then Ok in the Confirmation dialog, to store the
changes. Esc or F4 leaves the form and keeps the tape as
it was.

A tape is rewritten only when something was changed and
its artist is not empty: the artist is what tapes are
found and listed by.

A tape that you edited and accepted becomes the current
tape, and "Print label" prints it. After Esc there is no
current tape to print.

The form's keys are described under "Add a new record".)",
};

constexpr std::string_view kBrowseDatabase[] = {
    R"("Browse database" lists every tape in the database on
one full screen, one line per tape, in artist order. Each
line shows the date, noise reduction, bias, artist and the
two side titles; the line is wider than the screen, so
the list scrolls sideways with the Left and Right keys.

Move the highlight bar to a tape and act on it:
  F2, Del     delete the tape (no further question)
  F3, Enter   update the tape in the entry form
  F4          print the tape's label
  F5, Ins     add a new tape
  Esc         return to the main menu

The database must hold at least one tape; otherwise a
Browse Error dialog tells you to add one first. Press F1
in the list for all of its keys.)",
};

constexpr std::string_view kRebuildDatabase[] = {
    R"("Rebuild database" packs the database files and builds
their indexes again from the tapes themselves.

Deleted tapes leave gaps in the data file. Sondrix fills
them with the tapes you add later, but a rebuild removes
them for good, so the data file shrinks to the tapes that
are really there. Because the indexes are made afresh
from the data, a rebuild also mends an index file that
has been damaged, for example when a tape is missing from
the browse list or cannot be found by its artist.

While it works, the Rebuild Utility window shows three
lines in turn: "Closing data files.", "Rebuilding data
files. Please wait." and "Opening data files.". Then the
main menu works on the rebuilt database.)",
    R"(A rebuild can take a while on a large database; let it
finish. The old data file is kept under the extension SAV
until every tape has been copied, then erased.

Should the rebuild fail (a full disk, for example),
Sondrix writes the reason and ends; the next start of
Sondrix finishes the rebuild from the SAV file.

The current tape stays in memory, so "Print label" still
prints it after a rebuild.

See "The database files" in the index for the names of
the files involved.)",
};

constexpr std::string_view kPrintLabel[] = {
    R"("Print label" prints the folded card for the current
tape: the one you last added, or edited through "Update a
record". Leaving "Browse database" makes the tape left
highlighted in its list the current tape, when there was
one before. Right after start-up, and after "Delete an
existing record", there is no current tape and a Print
Error dialog says so.

The Print Utility dialog asks you to make sure that the
printer is turned on and the paper is aligned; for the
PDF and CUPS ports it says where Ok sends the label:
  Ok       check the printer and print the label
  Cancel   return without printing (Esc does the same)
  Help     help on the dialog and its buttons)",
    R"(Before anything is sent, Sondrix asks the printer port
whether the printer is ready; for CUPS it asks the
scheduler, and for PDF there is nothing to ask.

When the printer does not answer as it should, a Print
Error dialog says that the printer is not responding and,
where the port tells it, why: I/O error, printer not
ready, out of paper, printer busy, or a printer port that
does not exist. Choose Cancel (or press Esc or Enter) to
return to the Print Utility dialog; put the fault right
and choose Ok to try again, as often as you like.

The label goes to the port chosen under "Configure
printer", with the printer codes given there. See "The
cassette label" in the index for what it holds.)",
};

constexpr std::string_view kConfigurePrinter[] = {
    R"("Configure printer" tells Sondrix about your printer:

  - whether it can print the IBM extended character set
    (the line-drawing characters of the label's box)
  - the port it is attached to: LPT1, LPT2, LPT3, COM1
    or COM2; or PDF, which writes the label as a PDF
    file in the folder Sondrix was started in, or CUPS,
    which sends it to the system's default printer
  - five printer codes, sent before and after the label:
    start and stop compressed print, form feed, 8 lines
    per inch, and reset to the power-up state

The codes are given in decimal, three digits for each
code byte, with leading zeros (027 is the Escape code).
Up to 10 codes fit in each field. The values that Sondrix
comes with are those of Epson printers.)",
    R"(Move between the fields with Enter, Tab or the Up and
Down keys; F1 gives help on the field that has the cursor.

  F2    accept: after Ok in the Confirmation dialog the
        new settings are used at once and, when any of
        them changed, written into the program file so
        that they are there next time
  Esc   leave and keep the settings as they were

Cancel in the Confirmation dialog returns to the screen
with your changes still in place.

The codes are not checked as you type; see the help on
each code field for how they are read.)",
};

constexpr std::string_view kDatabaseFilename[] = {
    R"("Filename of database" chooses the database that Sondrix
works on. Type a base name of up to 8 characters, with no
extension, and accept it with F2 and Ok. Esc leaves the
name as it was.

When the name differs from the one in use, Sondrix closes
the open database and opens the files of the new name;
once they are open it saves the name in its program file,
so that it opens that database next time. When there are
none, it says "Unable to find files", "Creating new data
and index files" and makes a new, empty database.

Changing back to an earlier name opens that database
again with all of its tapes.)",
    R"(Keeping several databases lets you file different
collections apart, for example one for music and one for
spoken word.

The current tape stays in memory when you change the
database, so "Print label" still prints it.

If the files of the new name can be neither opened nor
created, Sondrix writes the reason, opens the database it
had again and keeps its name: the new name is not saved.
An empty name is refused the same way, and nothing is
made.

See "Database filename" and "The database files" in the
index for the name and the files.)",
};

constexpr std::string_view kQuitProgram[] = {
    R"("Quit program" ends Sondrix. The database files are
closed properly (their headers are written and the files
marked as closed), the screen is given back as it was
before Sondrix started, and you return to the prompt from
which you started it.

This is the only way to leave the main menu: Esc does
nothing there, so that a stray key cannot end the program.

Always leave Sondrix through "Quit program". When it was
stopped in another way after a change, the next start
says "Index file not properly closed last session" and
rebuilds the indexes before it opens the database.)",
};

constexpr std::string_view kIbmCharset[] = {
    R"(Does your printer support the IBM Extended Character set?

Type Y or N.

  Y   the box around the label is printed with the
      line-drawing characters of the IBM extended
      character set: a neat, closed frame
  N   the box is printed with the plain characters
      / \ - and |, which every printer has

Answer N when the label comes out with letters or odd
signs where the lines of the box should be. A printer set
to its IBM character table can answer Y.

The setting is used for every label printed after you
accept the screen with F2.)",
};

constexpr std::string_view kPrinterPort[] = {
    R"(To which port is your printer attached?

The port is chosen from a list: LPT1, LPT2 and LPT3 are
the parallel printer ports, COM1 and COM2 the serial
ports. Press the space bar, type the start of a port's
name, or click the field: the list opens on the port now
set. Move with the arrow keys and press Enter to take it.

PDF writes each label at its true size as a new PDF file
in the current folder, named after the artist and the
titles. CUPS sends the same PDF to the system's default
printer (lpoptions -d NAME chooses it), so any printer
that CUPS knows prints the label.)",
    R"(Before each label Sondrix asks the port whether the
printer is ready. A parallel port reports a printer that
is switched off, out of paper, busy or in error. A serial
port is ready when the printer signals that it is there
and may be sent to. The serial port's speed and parity
are not set by Sondrix.

PDF needs a current folder that may be written to. CUPS
reports a printer that is stopped or off-line, or out of
paper; a printer busy with another job takes the label
into its queue.)",
};

constexpr std::string_view kStartCompressed[] = {
    R"(Start compressed print

The codes that switch the printer to compressed (narrow)
print. The label is printed in compressed print so that
its 67 columns fit the width of the card.

Default: 015, the SI code of Epson printers.

These codes are sent at the start of the label, after the
8 lines per inch codes, and again after a short artist or
title line that is printed in normal size.

Type three decimal digits for each code byte, with
leading zeros: 015 is one byte, 027015 two bytes. Up to 10
codes fit in the 30 characters of the field.)",
};

constexpr std::string_view kStopCompressed[] = {
    R"(Stop compressed print

The codes that switch the printer back from compressed to
normal print.

Default: 018, the DC2 code of Epson printers.

They are sent at the end of the label, before the form
feed. They are also sent in the middle of the label when
the artist, or the two side titles together, are short
enough to be printed in normal size: the line is then
printed large and compressed print starts again after it.

Three decimal digits for each code byte, for example 018.
Leave the field empty if your printer needs no code.)",
};

constexpr std::string_view kFormFeed[] = {
    R"(Form Feed

The codes that make the printer move the paper on to the
top of the next page once the label has been printed.

Default: 012, the FF code understood by nearly every
printer.

They are sent after the 48 lines of the label and the
stop compressed print codes. With continuous labels or
several labels on a sheet, leave the field empty so that
the next label follows directly.

Three decimal digits for each code byte; a group that is
not a number sends the byte 0.)",
};

constexpr std::string_view kEightLinesPerInch[] = {
    R"(8 Lines Per Inch

The codes that set the printer's line spacing to 8 lines
per inch, so that the 48 lines of the label fit the
height of the card.

Default: 027048, Escape followed by "0" (48), the code
of Epson printers.

They are the very first bytes sent for a label, before
the start compressed print codes.

Each code byte is three decimal digits: 027 048 is typed
as 027048. A single digit left over at the end of the
field is ignored; two digits are read as a code.)",
};

constexpr std::string_view kResetPrinter[] = {
    R"(Reset Power-up State

The codes that return the printer to the state it has
when it is switched on, once the label is done, so that
the next thing printed does not inherit the compressed
print and the line spacing of the label.

Default: 027064, Escape followed by "@" (64), the reset
code of Epson printers.

They are the last bytes sent for a label, after the form
feed.

Three decimal digits for each code byte; each group's
value is taken modulo 256, so 300 is sent as 44.)",
};

constexpr std::string_view kDatabaseName[] = {
    R"(Filename

The base name of the database files, up to 8 characters,
without an extension: Sondrix adds the extensions itself
and keeps the tapes in NAME.DAT and their indexes in
NAME.IX. The name Sondrix comes with is SONDRIX.

The files are looked for in the current directory, unless
the name itself names another place.

An empty name is refused; letters and digits are always
safe. Accept with F2 and Ok; Esc keeps the old name.

A name for which no files exist gets a new, empty
database. When the files can be neither opened nor made,
Sondrix says why and goes back to the database it had.)",
};

constexpr std::string_view kEditingKeys[] = {
    R"(Editing keys in entry screens

These keys work in every entry screen: the tape form, the
search prompt, the printer setup and the database name.

  Enter, Tab, Down   next field
  Shift-Tab, Up      previous field
  Ctrl-PgUp/PgDn     first or last field
  Left, Right        move within the field
  Ctrl-Left/Right    a word to the left or right
  Home, End          start or end of the field
  Backspace          delete the character left of cursor
  Del                delete the character at the cursor
  Ins                switch between insert and overwrite
  Ctrl-Y             clear the whole field)",
    R"(  F1         help on the field that has the cursor
  F2         accept the screen
  F3         delete from the cursor to the end of field
  F4         leave, the same as Esc
  F5         clear the whole field
  Esc        leave the screen; what you typed is not kept
  F6         help on the help keys
  PgUp/PgDn  page through a form taller than its window

Moving on from the last field goes to the first again.
In a choice field "+" or Space gives the next choice and
"-" the previous one; in a Y/N field type Y or N. The
mouse: click a field to put the cursor there, and click
<F1>, <F2> or <Esc> on the frame instead of the key.)",
    R"(Typing into a field you have just entered

In insert mode the first character you type replaces the
whole text of the field, so that a new value can be typed
straight over the old one. In overwrite mode (after Ins)
it overwrites only the character under the cursor. A
cursor or editing key pressed first (Left, Home, Del and
the like) lets you change the text in place instead.

A letter that code page 437 lacks is typed as the nearest
one it has (n for the Polish n with an acute accent, L for
a barred L); dashes, curly quotation marks and ... become
their plain forms. A character with no such form, and a
symbol that printers take as a command, sounds the bell
and is not typed.)",
};

constexpr std::string_view kDatabaseFiles[] = {
    R"(The database files

A database is a pair of files that share one base name,
chosen under "Filename of database" (SONDRIX at first):

  NAME.DAT   the data file: one fixed-size record of
             2439 bytes for each tape, with its date,
             noise reduction, bias, artist, side titles
             and 36 track titles for each side
  NAME.IX    the index file: three indexes that keep the
             tapes in order of artist, side A title and
             side B title

The artist index ignores the case of letters; the two
title indexes keep it. Keep the two files together: copy
both when you back up or move a database.)",
    R"(Other files appear at times beside them:

  NAME.JNL   the journal: the tape Sondrix is writing at
             this moment. If Sondrix is stopped in the
             middle of writing it, the next start finishes
             the write from here, so that no tape is left
             half old and half new. It stays beside
             the database, so that its room on the disk
             is there when a change needs it.
  NAME.NEW   the data file of a new database while it is
             being made; it becomes NAME.DAT once complete
  NAME.SAV   the old data file while "Rebuild database"
             runs; erased once its tapes have been copied
  NAME.MSG   a report, made by a rebuild only when it
             finds a key that may not be repeated)",
    R"(  NAME.DIA   a log of changes; when Sondrix finds one
             while opening a database it applies it to
             the files and then erases it
  NAME.OIX   a damaged index file, kept while the start
             makes a new one from the data file

A NAME.SAV that no rebuild left is not taken: Sondrix
says so and leaves it, and the database, as they are.

The files are written by Sondrix itself and should only
be changed by it. While Sondrix runs they are open; if it
is stopped without "Quit program" after a change, the
data file stays marked as in use, and the next start
rebuilds the indexes from the data before opening them.
A journal left by such a stop belongs with the other
files: copy it too if you copy them before that start.)",
};

constexpr std::string_view kDateRecorded[] = {
    R"(Date Recorded

When the tape was recorded, as free text of up to 18
characters. A new tape starts with today's date, written
as month, day and year, for example

  March  5, 1991
  December 25, 1990

You may type anything here: the date is not checked, so
"Summer 1989" or "from the radio" is fine.

The date is shown in the browse list and printed at the
top of the label as "Date Recorded:".)",
};

constexpr std::string_view kNoiseReduction[] = {
    R"(Noise Reduction

The noise reduction used for the recording. This is a
choice field: you do not type it, you step through the
choices. While the cursor is in it, the bottom line of the
screen reminds you: "Press <+>, <->, or <Space>".

  + or Space   the next choice
  -            the previous choice

The choices, in order: No, Yes, Dolby B, Dolby C, HX Pro,
DNR and DBX; after DBX comes No again. A new tape starts
with Yes.

The value is shown in the browse list and printed on the
label as "Noise Reduction:".)",
};

constexpr std::string_view kBias[] = {
    R"(Bias

The tape type, or the bias setting used for the recording.
This is a choice field: step through the choices with

  + or Space   the next choice
  -            the previous choice

The choices, in order: Normal, Chrome, Metal, Type I,
Type II, Type IV, FeO2, CrO2 and FeCr; after FeCr comes
Normal again. A new tape starts with Chrome.

A value that is not one of the choices (from another
program, for example) becomes Chrome at the first step.

The value is shown in the browse list and on the label.)",
};

constexpr std::string_view kArtist[] = {
    R"(Artist

The artist, group or composer of the recording, up to 55
characters.

The artist is what tapes are found by: "Update a record"
and "Delete an existing record" search for any part of it,
and the browse list is in artist order. Upper and lower
case letters count as the same in both.

When you update a tape, keep an artist: an update whose
artist has been emptied is not stored.

On the label the artist is printed in normal size when it
has 36 characters or fewer, and in compressed print after
"Artist:" when it is longer.)",
};

constexpr std::string_view kSideATitle[] = {
    R"(Side A Title

The title of side A of the tape, for example the album
recorded on it, up to 55 characters.

The database keeps an index of side A titles. Unlike the
artist, this index keeps the case of letters as typed.

On the label: when the two side titles together have
fewer than 36 characters they share one line in normal
size, as "side A/side B". Longer titles are printed on
two lines in compressed print, after "Side A:" and
"Side B:".

The tracks of side A are entered further down the form.)",
};

constexpr std::string_view kSideBTitle[] = {
    R"(Side B Title

The title of side B of the tape, up to 55 characters.
Leave it empty when side B holds the rest of side A's
recording, or type the same title again.

The database keeps an index of side B titles, with the
case of letters as typed.

On the label the two titles share one normal-size line
when they are short enough (fewer than 36 characters
together), and have a compressed line each otherwise.

The next field is track 1 of side A.)",
};

constexpr std::string_view kTracksSideA[] = {
    R"(Tracks On Side A

Up to 36 track titles for side A, 30 characters each,
in two columns: tracks 1 to 18 on the left, 19 to 36 on
the right.

The cursor runs down a column before it moves across:
track 1, 2, ... 18, then track 19 at the top of the right
column down to 36, then track 1 of side B. PgUp and PgDn
page through the form; the window scrolls to follow the
cursor.

Empty tracks are allowed anywhere; track 5 may be filled
while track 4 is empty. On the label, side A's tracks fill
the left column under the heading SIDE A: tracks 1 to 18
in the upper block, 19 to 36 in the lower one.)",
};

constexpr std::string_view kTracksSideB[] = {
    R"(Tracks On Side B

Up to 36 track titles for side B, 30 characters each,
laid out like those of side A: tracks 1 to 18 in the left
column, 19 to 36 in the right one.

The cursor runs down the left column, then down the right
one. From track 36 of side B it goes back to the top of
the form, to "Date Recorded".

F3 deletes the rest of a title from the cursor on, and F5
clears a title completely.

On the label, side B's tracks are printed in the right
column beneath the heading SIDE B. When the tape is
complete, press F2 to store it.)",
};

constexpr std::string_view kSearchArtist[] = {
    R"(Name of Artist

Type the name of the artist of the tape you are looking
for, or any part of it: "beat" finds "The Beatles" as
well as "Beat Happening". Upper and lower case letters
count as the same.

  F2    start the search
  Esc   return to the main menu (F4 does the same)

Sondrix then shows the matching tapes one at a time, in
artist order; answer Y to take the tape shown or N to see
the next one.

An empty name matches every tape that has an artist. A
name that is found nowhere ends in "NO MATCH FOUND".)",
};

constexpr std::string_view kLabel[] = {
    R"(The cassette label

A card that folds into the tape's case: a box 67 columns
wide and 48 lines high, compressed, at 8 lines per inch.

)"
    "  \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\n"
    "  \xB3 Date, Noise, Bias   \xB3\n"
    "  \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4\n"
    "  \xB3 Artist, side titles \xB3\n"
    "  \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4\n"
    "  \xB3  SIDE A  \xB3  SIDE B  \xB3  tracks 1 to 18\n"
    "  \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4\n"
    "  \xB3          \xB3          \xB3  tracks 19 to 36\n"
    "  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\n\n"
    "Empty track slots print blank: both columns have 36 rows.",
    R"(A short artist (36 characters or fewer), and side titles
that come to fewer than 36 characters together, are
printed in normal size so that they stand out; longer
ones are printed in compressed print.

Without the IBM extended character set (see "Configure
printer") the box is drawn with / \ - and | instead of
line-drawing characters.

The printer codes of "Configure printer" are sent around
the label: 8 lines per inch and start compressed print
before it; stop compressed print, form feed and reset
after it.

Printing the same tape twice gives the same label.)",
};

constexpr std::string_view kHelpKeys[] = {
    R"(Help and the function keys

Help is at hand on every screen of Sondrix:

  F1   help on what you are doing: the highlighted menu
       item, the field that has the cursor, the browse
       list or the dialog. A click on <F1> on a window's
       frame does the same.
  F6   this page, from the main menu and every entry
       screen, wherever the cursor is

In the help window:
  PgDn, PgUp   next and previous page of a topic
  F1           the index of all help topics
  Esc          back to the topic asked for; from there,
               or from the index, Esc closes help)",
    R"(In the index, choose a topic with the arrow keys and
Enter, or click it. The header " PgUp/PgDn for more "
shows which way further pages lie. The mouse: click
<F1>Index or <Esc>Quit on the bottom frame, or the scroll
bar on the right to move through the pages.

The function keys at a glance:
  F2   accept an entry screen; delete in the browse list
  F3   delete to field end; update in the browse list
  F4   leave an entry screen; print in the browse list
  F5   clear a field; add in the browse list
  Esc  leave a screen, dialog or help (the main menu is
       left only through "Quit program")
  Enter  choose a menu item, button or list entry)",
};

constexpr std::string_view kBrowseScreen[] = {
    R"(The browse list shows every tape, one line each, in
artist order. The highlight bar marks the current tape.

  Up, Down           one tape up or down
  PgUp, PgDn         one page (20 tapes) up or down
  Home, End          first or last tape
  Ctrl-PgUp/PgDn     first or last tape
  Left, Right        scroll the columns sideways
  Ctrl-Left, F9      back to the first column
  Ctrl-Right, F10    to the last column (side B title)
  +                  rebuild the page around the tape
  F7                 draw the list again

The WordStar keys work too: Ctrl-E, Ctrl-X up and down,
Ctrl-R, Ctrl-C page, Ctrl-S, Ctrl-D sideways.)",
    R"(Acting on the highlighted tape:

  F2, Del      delete it at once (there is no question)
  F3, Enter    update it in the tape entry form
  F4           print its label
  F5, Ins      add a new tape; the list then shows it in
               its place in artist order
  Esc          return to the main menu
  F1           this help

The mouse: click a tape to highlight it, click it again
to update it; click the key names in the top frame
instead of pressing the keys; use the scroll bars on the
right and bottom edges to move. The right button returns
to the main menu. Deleting the last tape closes the list.)",
};

constexpr std::string_view kAbout[] = {
    R"(About Sondrix

Sondrix keeps a database of your recorded audio cassette
tapes and prints the label card for each of them.

For every tape it keeps the date recorded, the noise
reduction and tape bias used, the artist, the titles of
side A and side B, and up to 36 track titles per side.

Add, update and delete tapes from the main menu or in the
browse list, print a tape's label, and keep several
databases under different names.

Sondrix keeps its settings, the printer codes, port and
the name of the database, inside its own program file.)",
    R"(A first session:

  1. "Configure printer": choose your printer's port and
     check its codes.
  2. "Add a new record": type in a tape, press F2, Ok.
  3. "Print label": print the card for that tape.
  4. "Browse database": see all your tapes.
  5. "Quit program" when you are done.

Use the arrow keys and Enter, or the first letter of an
item, in the main menu. Press F1 anywhere for help on
what you see, and F6 for help on the help keys.

  )"
    "\x0E"
    R"(  Sondrix 3.0  )"
    "\x0E",
};

constexpr std::string_view kDialogButtons[] = {
    R"(Dialog buttons

A dialog asks you to confirm something, or tells you why
something cannot be done, and offers its answers as
buttons. When it opens, the default button has the
highlight.

  Tab, Right, Down      the next button
  Shift-Tab, Left, Up   the previous button
  Enter                 press the highlighted button
  Esc                   the same as Cancel
  F1                    this help; the dialog stays open

A click on a button presses it.)",
    R"(The buttons:

  Ok       go ahead: keep what you typed and close the
           screen (Confirmation), or check the printer
           and print the label (Print Utility)
  Cancel   do not go ahead. In the Confirmation dialog
           you return to the screen with all you typed
           still in place; in the Print Utility dialog
           nothing is printed; in an error dialog you
           return to where you came from.
  Help     this help; the dialog stays open

The Print Error dialog after a failed printer check tells
you why; choose Cancel, put the fault right, and then Ok
in the Print Utility dialog to try again.)",
    R"(The PDF and CUPS ports (Configure printer):

  PDF    Ok writes the label as a new PDF file, named
         after the tape, in the folder Sondrix was
         started in: it must be a folder you may write
         in. The file's name stays on the screen until
         you press a key.
  CUPS   Ok sends the label at its true size to the
         default CUPS printer (lpoptions -d NAME sets
         it). The printer must be enabled, take jobs
         and have paper, and the scheduler must answer
         within 10 seconds. The job's number stays on
         the screen until you press a key; a refusal
         shows the scheduler's words under the reason.)",
};

constexpr HelpTopic kHelpTopics[] = {
    {topic::kAddRecord, "Add a new record", kAddRecord},
    {topic::kDeleteRecord, "Delete an existing record", kDeleteRecord},
    {topic::kUpdateRecord, "Update a record", kUpdateRecord},
    {topic::kBrowseDatabase, "Browse database", kBrowseDatabase},
    {topic::kRebuildDatabase, "Rebuild database", kRebuildDatabase},
    {topic::kPrintLabel, "Print label", kPrintLabel},
    {topic::kConfigurePrinter, "Configure printer", kConfigurePrinter},
    {topic::kDatabaseFilename, "Filename of database", kDatabaseFilename},
    {topic::kQuitProgram, "Quit program", kQuitProgram},
    {topic::kIbmCharset, "IBM Extended Character set", kIbmCharset},
    {topic::kPrinterPort, "Printer port", kPrinterPort},
    {topic::kStartCompressed, "Start compressed print", kStartCompressed},
    {topic::kStopCompressed, "Stop compressed print", kStopCompressed},
    {topic::kFormFeed, "Form Feed", kFormFeed},
    {topic::kEightLinesPerInch, "8 Lines Per Inch", kEightLinesPerInch},
    {topic::kResetPrinter, "Reset Power-up State", kResetPrinter},
    {topic::kDatabaseName, "Database filename", kDatabaseName},
    {topic::kEditingKeys, "Editing keys in entry screens", kEditingKeys},
    {topic::kDatabaseFiles, "The database files", kDatabaseFiles},
    {topic::kDateRecorded, "Date Recorded", kDateRecorded},
    {topic::kNoiseReduction, "Noise Reduction", kNoiseReduction},
    {topic::kBias, "Bias", kBias},
    {topic::kArtist, "Artist", kArtist},
    {topic::kSideATitle, "Side A Title", kSideATitle},
    {topic::kSideBTitle, "Side B Title", kSideBTitle},
    {topic::kTracksSideA, "Tracks On Side A", kTracksSideA},
    {topic::kTracksSideB, "Tracks On Side B", kTracksSideB},
    {topic::kSearchArtist, "Name of Artist", kSearchArtist},
    {topic::kLabel, "The cassette label", kLabel},
    {topic::kHelpKeys, "Help and the function keys", kHelpKeys},
    {topic::kBrowseScreen, "Browse screen", kBrowseScreen},
    {topic::kAbout, "About Sondrix", kAbout},
    {topic::kDialogButtons, "Dialog buttons", kDialogButtons},
};

}  // namespace

// Gives a view of the table and copies nothing. The table is a constant with static lifetime, so
// the span and the rows it leads to stay valid for as long as the program runs. The rows come in
// the order of their numbers, starting with topic 1 at index 0.
std::span<const HelpTopic> HelpTopics() { return kHelpTopics; }

// Returns the row for a topic number, or nullptr for a number that has none, so the caller must
// test the result before using it. With 33 rows, 0 and 34 give nullptr while 1 and 33 give the
// first and the last row. The pointer leads into the constant table; the caller does not own it.
const HelpTopic* FindHelpTopic(uint16_t number) {
  // Numbered from 1 without gaps, so the number is the place in the table.
  if (number == 0 || number > std::size(kHelpTopics)) return nullptr;
  // The test above has to come first: for number 0 the index would be -1, which lies before the
  // table. Topic 20, for example, is read from index 19.
  return &kHelpTopics[number - 1];
}

// Cuts a page at its newlines and returns the lines without them. Blank lines are kept as empty
// views, so the spacing of the text survives: "a\n\nb" gives "a", "" and "b". The result has one
// line more than the page has newlines, which means that an empty page gives one empty line and a
// page ending in a newline gives an extra empty line at its end. That is why the pages above close
// their string directly after the last word.
std::vector<std::string_view> PageLines(std::string_view page) {
  // The views point into the characters of the page and copy none of them. For the pages in this
  // table that is no concern, as string literals last as long as the program; with a page built at
  // run time, the text must outlive the returned list.
  std::vector<std::string_view> lines;
  // The loop has no condition because the last line has to be stored before the end is noticed.
  // Each pass that does not return removes at least the newline it found, so the page gets shorter
  // and the loop ends.
  for (;;) {
    const std::size_t end = page.find('\n');
    // When no newline is left, end is npos and substr takes everything up to the end of the page,
    // so the last line needs no special case. The line must be stored before the test below, or it
    // would be lost.
    lines.push_back(page.substr(0, end));
    if (end == std::string_view::npos) return lines;
    // Drops the line and its newline from the local view; the caller's view is untouched because
    // page is passed by value. The + 1 stays in range, since end is the index of a character that
    // exists. If that newline was the last character, the view becomes empty and the next pass
    // adds one empty line and returns.
    page.remove_prefix(end + 1);
  }
}

}  // namespace help
