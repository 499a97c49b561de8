// Sondrix: the cassette tape database and label printer.
#include "shell/shell.h"

int main() { return shell::RunSondrix(); }
