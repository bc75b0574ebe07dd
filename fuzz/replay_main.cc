// Runs a fuzz target without libFuzzer, for compilers that have none: every
// input of the corpus folders given, then a fixed number of inputs made from
// them by seeded random changes (bit flips, insertions, cuts, splices).
// Usage: <target> [-mutations=N] [-seed=S] folder...
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Arguments are parsed in full before anything runs, so options and folders may come in any order.
// main then passes each corpus input to the target through Run, followed by the changed ones
// Mutate builds from that corpus. Run publishes the input in current, which the signal handler and
// the sanitizer's death callback read to save it. The choices come from one generator state, so
// the order of Next calls decides which inputs are made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

std::vector<std::string> ReadFolder(const std::string& folder) {
  std::vector<std::string> inputs;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", folder.c_str());
    std::exit(2);
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting keeps corpus positions stable, so a seed picks the same
  // inputs again.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream file(folder + "/" + name, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return inputs;
}

// The input being run, written to ./crash-input when the run dies on it.
const std::string* current = nullptr;

// Also runs inside a signal handler, hence plain open and write instead of stdio. Outside a run
// current is null and nothing is written.
void KeepCurrent() {
  if (current == nullptr) return;
  const int fd = open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    if (write(fd, current->data(), current->size()) < 0) {}
    close(fd);
  }
  const char note[] = "the input that failed is in ./crash-input\n";
  if (write(2, note, sizeof note - 1) < 0) {}
}

void OnSignal(int signal) {
  KeepCurrent();
  // With the default action back, the raised signal ends the process with its own status instead
  // of entering this handler again.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Run(const std::string& input) {
  current = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  current = nullptr;
}

uint64_t state = 1;
// A xorshift step: zero would stay zero forever, so state must never be 0.
uint64_t Next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

std::string Mutate(std::string input, const std::vector<std::string>& corpus) {
  const int changes = 1 + int(Next() % 4);
  for (int c = 0; c < changes; ++c) {
    const size_t at = input.empty() ? 0 : Next() % input.size();
    switch (Next() % 5) {
      case 0:
        if (!input.empty()) input[at] = char(input[at] ^ (1 << (Next() % 8)));
        break;
      case 1: input.insert(input.begin() + long(at), char(Next())); break;
      case 2:
        // erase stops at the end: at 6 in 8 bytes, a length of 5 removes 2.
        if (!input.empty()) input.erase(at, 1 + Next() % 8);
        break;
      case 3:
        if (!input.empty()) input[at] = char(Next());
        break;
      default: {
        const std::string& other = corpus[Next() % corpus.size()];
        if (!other.empty()) input.insert(at, other.substr(Next() % other.size(), 1 + Next() % 32));
        break;
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 0;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-mutations=", 11) == 0) {
      mutations = std::atol(argv[i] + 11);
    } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
      // The low bit keeps the state nonzero; seeds 4 and 5 both start from 5.
      state = std::strtoull(argv[i] + 6, nullptr, 10) | 1;
    } else {
      std::vector<std::string> inputs = ReadFolder(argv[i]);
      corpus.insert(corpus.end(), inputs.begin(), inputs.end());
    }
  }
  // The weak symbol is null when no sanitizer runtime provides it.
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(&KeepCurrent);
  for (int s : {SIGILL, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) std::signal(s, &OnSignal);
  // One empty input keeps the modulo by corpus.size() valid here and in Mutate; it counts as
  // replayed.
  if (corpus.empty()) corpus.emplace_back();
  for (const std::string& input : corpus) Run(input);
  // Each round starts from an unchanged corpus input, so changes don't pile up across rounds.
  for (long k = 0; k < mutations; ++k) Run(Mutate(corpus[Next() % corpus.size()], corpus));
  std::printf("%zu inputs replayed, %ld changed inputs run\n", corpus.size(), mutations);
  return 0;
}
