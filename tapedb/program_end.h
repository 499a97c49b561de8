// The end of the program on a fatal path: the lines written before it stay
// readable because the screen layer repeats them when it gives the terminal
// back at exit; the engine's exit procedure closes any open Fileblock.
#pragma once

namespace tapedb {

[[noreturn]] void EndProgram(int exit_code);

}  // namespace tapedb
