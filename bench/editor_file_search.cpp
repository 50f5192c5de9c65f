// The file search over a generated tree of 2,000 NC files (about 200 MB in 20 folders) beside
// `grep -rnF` of the same text on the same tree. Both read the files from the page cache after the
// first run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/file_search.h"

namespace {

// 20 folders of 100 files make the 2,000 files; with about 44 bytes a line, 2,400 lines make each
// file about 100 KB.
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr int kLinesPerFile = 2'400;   // about 100 KB each
constexpr const char* kNeedle = "M98P7777";

class Tree {
 public:
  Tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesvo_bench_XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) root_ = made;
    unsigned seed = 4321;
    // A fixed-seed linear congruential step: the generated tree, and so the hit count, is the same
    // on every run. The low 8 bits are dropped before the modulo.
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    char line[96];
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = root_ + "/P" + std::to_string(f);
      std::filesystem::create_directories(folder);
      for (int k = 0; k < kFilesPerFolder; ++k) {
        std::string text;
        text.reserve(kLinesPerFile * 44);
        for (int i = 0; i < kLinesPerFile; ++i) {
          int n;
          if (i == 0) n = std::snprintf(line, sizeof line, "O%04d(POCKET %d)", k, f);
          else if (i % 600 == 0) n = std::snprintf(line, sizeof line, "M98P%04u", next(3) == 0 ? 7777u : next(9000));
          else
            n = std::snprintf(line, sizeof line, "N%05dG01X%u.%04uY-%u.%04uZ-%u.%04uF%u", i, 100 + next(400),
                              next(10000), 100 + next(400), next(10000), 10 + next(40), next(10000), 1000 + next(2000));
          // snprintf returns the length it wrote; every line fits in the 96-byte buffer, so n is
          // exactly what is appended.
          text.append(line, static_cast<std::size_t>(n));
          text += "\r\n";
        }
        // Binary mode keeps the CR LF endings as written. The name f * 100 + k is unique across
        // all folders.
        std::ofstream(folder + "/O" + std::to_string(f * kFilesPerFolder + k) + ".NC", std::ios::binary) << text;
        bytes_ += text.size();
      }
    }
  }
  ~Tree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::string root_;
  std::size_t bytes_ = 0;
};

// A function-local static: the tree is generated once, on first use, outside any timed loop. Both
// benchmarks share it, and its destructor removes it at program exit.
const Tree& tree() {
  static Tree t;
  return t;
}

struct CountingSink : filesearch::SearchSink {
  std::size_t hits = 0;
  void hit(filesearch::Hit) override { ++hits; }
  void malformedMask(const std::string&) override {}
  void unreadable(const std::string&) override {}
};

void BM_FileSearch(benchmark::State& state) {
  const Tree& t = tree();
  std::size_t hits = 0;
  for (auto _ : state) {
    CountingSink sink;
    std::atomic<bool> stop{false};
    // stop is never set, so every search runs over the whole tree.
    filesearch::run({kNeedle, t.root(), "*.NC", true, false}, sink, stop);
    hits = sink.hits;
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes()));
}
BENCHMARK(BM_FileSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GrepRecursive(benchmark::State& state) {
  const Tree& t = tree();
  for (auto _ : state) {
    // The child sends grep's output to /dev/null, so printing is not timed. It uses _exit if exec
    // fails so that its copy of the static Tree is not destroyed, which would delete the shared
    // files.
    const pid_t pid = fork();
    if (pid == 0) {
      FILE* out = std::freopen("/dev/null", "w", stdout);
      (void)out;
      execlp("grep", "grep", "-rnF", kNeedle, t.root().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // grep exits with 1 when nothing matches, which is still a valid run. Anything higher,
    // including 127 from a failed exec, is an error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes()));
}
// Real time is used because grep's work happens in a child process, which the parent's CPU time
// would not include.
BENCHMARK(BM_GrepRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
