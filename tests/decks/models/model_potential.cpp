// The outside energy command of the theory SCRIPT decks:
//   model_potential MODEL < z<pid>.in > z<pid>.out
// (models and formats: model_potentials.hpp).
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model_potentials.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  std::string out, err;
  const int status = qv::models::run_model_potential(args, input, out, err);
  std::cout << out;
  std::cerr << err;
  return status;
}
