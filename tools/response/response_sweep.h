#pragma once
// The whole response sweep: the scope's settings kept, each point measured
// in turn, the settings put back at the end however it ends.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/response/point_measure.h"

enum class ResponseEnd {
  Done,
  Stopped,          // Ctrl+C (or SIGTERM, SIGHUP): after the point in flight
  GeneratorFailed,  // a frequency did not reach the generator
  ScopeFailed,      // the scope did not answer, or answered no number
  OutputClosed,     // standard output took no more
};

struct ResponseRun {
  ScopeSession* session;
  const std::vector<double>* frequencies;  // as asked for, in order
  PointSettings settings;
  // Puts the generator on `hz` and waits until the frame has left; gives the
  // frequency it really puts out. False with `why`.
  bool (*setFrequency)(double hz, double* outHz, std::string* why);
  // Told of each point as it is measured (k from 0 of `count`); false when
  // the output takes no more.
  bool (*pointDone)(const ResponsePoint& point, uint64_t k, uint64_t count);
};

struct ResponseResult {
  ResponseEnd end = ResponseEnd::Done;
  std::vector<ResponsePoint> points;  // every point measured, in order
  std::string error;                  // for GeneratorFailed and ScopeFailed
  bool setupSaved = false;            // the scope's settings were read at the start
  bool setupRestored = false;         // and put back at the end
  std::string restoreError;
};

ResponseResult runResponseSweep(const ResponseRun& run);
