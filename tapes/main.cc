#include <iostream>
#include <string>
#include <vector>

#include "tapes/tapes.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return tapes::RunTapes(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
