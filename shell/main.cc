// Sondrix: the cassette tape database and label printer.
int main() { return 0; }
