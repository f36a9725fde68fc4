// Writes the assembler benchmarks' generated sources in tarn's dialect into
// a folder: the flat shape as bench.asm, the macro shape as main.asm with
// its parts, and a mixed training shape as mixed.asm. The build trains its
// profile-guided optimisation on them (scripts/build.sh).
//
//   bench_sources DIR [LINES]     (default 24000 lines of the flat shape)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "BenchSources.h"

int main(int argc, char** argv) {
  using namespace tarn::bench;
  if (argc < 2) {
    std::fputs("usage: bench_sources DIR [LINES]\n", stderr);
    return 1;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const int lines = argc > 2 ? std::atoi(argv[2]) : 24000;
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed || lines < 1) {
    std::fprintf(stderr, "bench_sources: cannot write sources of %d lines into %s\n", lines,
                 dir.string().c_str());
    return 1;
  }
  // The macro shape reads about ten statements a line: a fifth as many lines.
  for (const Program& program :
       {flatProgram(lines, Dialect::Tarn, dir), macroProgram(lines * 5 / 24, Dialect::Tarn, dir),
        mixedProgram(lines, dir)})
    for (const SourceFile& f : program) {
      writeLines(f.path, f.lines);
      if (!std::filesystem::exists(f.path)) {
        std::fprintf(stderr, "bench_sources: cannot write %s\n", f.path.string().c_str());
        return 1;
      }
    }
  return 0;
}
