#pragma once
// When a channel's volts per division must change, and to what: a trace
// clipped at the screen's edge (or one the scope cannot measure) gets a
// larger scale, one that uses under a fifth of the screen a smaller one.
#include "tools/scope/scope_family.h"

// Times a channel's scale is changed at one point before its reading is
// taken as it stands (or, clipped still, dropped).
constexpr int kMostScaleChanges = 6;

enum class ScaleVerdict {
  Fits,     // the reading stands
  Clipped,  // reaches the screen's edge, or the scope called it invalid: a larger scale
  Small,    // under a fifth of the screen: a smaller scale
};

// What a peak-to-peak reading at `voltsPerDiv` says about the scale.
// `valid` false (the scope's "no valid measurement") counts as Clipped.
ScaleVerdict judgeScale(bool valid, double vpp, double voltsPerDiv, const ScopeFamily& family);

// The scale to try next: for Clipped, at least 2.5 times the present one;
// for Small, one on which the reading fills about 60 % of the screen. Always
// a 1-2-5 step (the steps every scope offers) within the family's range.
// Gives `voltsPerDiv` itself when the range ends there.
double nextScale(ScaleVerdict verdict, double vpp, double voltsPerDiv, const ScopeFamily& family);

// The smallest 1-2-5 step (..., 0.1, 0.2, 0.5, 1, 2, 5, ...) at or above `value`.
double stepAtOrAbove(double value);

// The smallest 1-2-5 step of seconds per division that shows `periods`
// periods of `hz` across the family's screen.
double timebaseFor(double hz, double periods, const ScopeFamily& family);
