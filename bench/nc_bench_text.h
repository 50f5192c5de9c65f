#pragma once
// The ~100 MB CP932 NC program that the load benchmarks open: 2,400,000 CR LF lines, a program
// header with katakana every 50 lines.
#include <cstdio>
#include <fstream>
#include <string>

inline std::string makeNcBenchText() {
  std::string t;
  t.reserve(105'000'000);
  char line[96];
  for (int i = 0; i < 2'400'000; ++i) {
    if (i % 50 == 0)
      std::snprintf(line, sizeof line, "O%04d(\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80 %d)\r\n", i / 50 % 10000, i);
    else
      std::snprintf(line, sizeof line, "N%05d G01 X%d.%03d Y-%d.5 Z2.0 F1200\r\n", i % 100000, i % 997, i % 1000, i % 313);
    t += line;
  }
  return t;
}

inline void writeBenchFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
