#pragma once
// The program's start-up as a table of steps, in their order. runProgram
// walks it, and so does the start-up benchmark, which times each step.
#include <cstddef>
#include <string>

struct StartupStep {
  const char* name;
  // Does the step; false when it failed, and the program then ends.
  bool (*run)();
  // What the user is told when the step fails, or nullptr: a step that
  // cannot fail, or a failure that ends the program without a word.
  std::string (*failureText)();
};

constexpr std::size_t kStartupStepCount = 7;
extern const StartupStep kStartupSteps[kStartupStepCount];
