#pragma once
// The frequencies a response sweep measures at.
#include <cstdint>
#include <string>
#include <vector>

// The most points one response sweep plans.
constexpr uint32_t kMostResponsePoints = 10000;

// `count` points from `from` to `to`, both included: spaced evenly on a log
// axis, or on a linear one with `linear`. One point is `from` alone. Both
// must be above 0 Hz (a point at 0 has no period to show, no phase).
bool planResponseCount(double from, double to, uint32_t count, bool linear, std::vector<double>* points,
                       std::string* error);

// `perDecade` points a factor of ten from `from` on (from * 10^(k / N)),
// every one kept as it falls, and `to` last (unless the last point falls on
// it within a rounding error): 10 Hz to 1 kHz at 2 a decade is 10, 31.62...,
// 100, 316.2..., 1000.
bool planResponsePerDecade(double from, double to, uint32_t perDecade, std::vector<double>* points,
                           std::string* error);
