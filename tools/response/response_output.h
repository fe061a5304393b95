#pragma once
// What the response sweep writes: the CSV file, one JSON object or one text
// line a point, the live progress line, and the -3 dB point. A reading the
// scope called invalid is a gap (an empty CSV field, JSON null), never a
// number.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/response/point_measure.h"

// The CSV's header line, the columns every row has.
constexpr const char* kResponseCsvHeader = "hz,vin_vpp,vout_vpp,gain_db,phase_deg";

// The whole CSV: the header, then a row a point; lines end in LF.
std::string responseCsv(const std::vector<ResponsePoint>& points);

// {"n":0,"hz":1000.000164,"vin_vpp":2,"vout_vpp":1.41,"gain_db":-3.01,"phase_deg":-45.1}
std::string responsePointJson(const ResponsePoint& point, uint64_t k);

// n=0 hz=1000.000164 vin=2 V vout=1.41 V gain=-3.0103 dB phase=-45.1 deg
std::string responsePointText(const ResponsePoint& point, uint64_t k);

// point 3 of 31: 1000.000164 Hz, gain -3.01 dB
std::string responseProgressText(const ResponsePoint& point, uint64_t k, uint64_t count);

// Where the gain first falls 3 dB below that of the first point with a
// gain, interpolated on the log frequency axis between the two points around
// it. False when it never does.
bool minus3DbFrequency(const std::vector<ResponsePoint>& points, double* hz);
