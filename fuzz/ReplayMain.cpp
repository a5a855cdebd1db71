// Runs a fuzz target's entry point once on every file of the folders (or on the files) given,
// without libFuzzer: the committed corpus becomes a regression test that any compiler can build,
// with or without the sanitizers. A finding aborts, as it does under the fuzzer.
//
//   popuran-replay-<target> CORPUS_DIR_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadInput(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The files to run, in name order so that every replay goes the same way.
std::vector<fs::path> InputsOf(const fs::path& place) {
  if (!fs::is_directory(place)) return {place};
  std::vector<fs::path> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(place)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " CORPUS_DIR_OR_FILE...\n";
    return 2;
  }
  try {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
      for (const fs::path& input : InputsOf(argv[i])) {
        const std::vector<std::uint8_t> bytes = ReadInput(input);
        // Named before the run, so that the input of a finding is known.
        std::cerr << input.string() << std::endl;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
      }
    }
    if (count == 0) {
      std::cerr << "no inputs\n";
      return 1;
    }
    std::cout << count << " inputs replayed\n";
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
