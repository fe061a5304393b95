#pragma once
// The Bode plot as an SVG picture: the gain in dB above, the phase in
// degrees below, both over one log frequency axis, with a grid, labels, and
// the -3 dB point marked when there is one. A gap in the readings is a gap in
// the curve.
#include <string>
#include <vector>

#include "tools/response/point_measure.h"

// The whole document (XML declaration, one <svg> element). `title` is shown
// at the top (escaped).
std::string bodeSvg(const std::vector<ResponsePoint>& points, const std::string& title);

// "1 k", "20", "500 m": a value as the axes' labels write it.
std::string engineeringText(double value);
