// Programs run to their end for the codec benchmarks, with what each run cost: wall time, the
// child's CPU time and its peak resident memory.
#pragma once

#include <string>
#include <vector>

struct Measure {
  std::vector<double> wall;  // seconds, one per run
  std::vector<double> cpu;   // user + system seconds, one per run
  long peakKiB = 0;          // largest resident set seen

  static double best(std::vector<double> runs);
  static double median(std::vector<double> runs);
  // The two programs of a round run back to back: the median of their ratios round by round
  // is steadier on a machine whose load changes from one round to the next.
  static double pairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs);
};

// The program's path: as given when it names a folder, else the first found in PATH.
std::string programPath(const std::string& name);

// Runs a program to completion, its output thrown away; false (and said) when it did not end with
// the expected status (any, for -1).
bool runMeasured(const std::vector<std::string>& args, Measure& measure, int expectedStatus = 0);

std::vector<unsigned char> fileBytes(const std::string& path);
