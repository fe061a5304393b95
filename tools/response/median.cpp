/*
 * Sorts its own copy, leaving the caller's readings in order: 3, 1, 2 gives 2, and 1, 2, 4, 9
 * gives 3.
 */
#include "tools/response/median.h"

#include <algorithm>

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
