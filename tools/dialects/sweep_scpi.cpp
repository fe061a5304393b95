/*
 * Reads and answers the sweep and list settings kept in each channel's SweepSetup. Nothing here
 * sends a frame or touches a run: the setters only change the stored setup, which is planned when
 * a run is next initiated. Numeric settings share one pattern, where bounds give the values of
 * MINimum, MAXimum and DEFault and a separate accepted range decides which numbers are taken. The
 * accepted range is wider than the bounds where a value may be passed through on the way to a
 * valid setup. Word settings are looked up in a table of forms, and the index found is what gets
 * stored.
 */
#include "tools/dialects/sweep_scpi.h"

#include <cmath>
#include <string>
#include <vector>

#include "tools/dialects/generator.h"
#include "tools/dialects/scpi_values.h"
#include "tools/dialects/sweep_setup.h"

namespace {

Generator* generatorOf(const ScpiCall* call) { return static_cast<Generator*>(call->device->context); }
// Returns a reference into the channel, so an assignment to the result changes the stored setup.
SweepSetup& setupOf(const ScpiCall* call) { return generatorOf(call)->channels[call->suffix - 1].setup; }

// Built once on first use and then only read. It supplies the DEFault values, so these follow
// defaultSweepSetup without being repeated here.
const SweepSetup& defaults() {
  static const SweepSetup setup = defaultSweepSetup();
  return setup;
}

double highest(const ScpiCall* call) { return highestGeneratorFrequency(*generatorOf(call)); }
// Depends on the baud rate now in use, so the MINimum of TIME and DWELl changes with the line's
// speed.
double shortest(const ScpiCall* call) { return shortestDwellSeconds(generatorOf(call)->baudRate); }

// ---- FREQuency:MODE ----------------------------------------------------------

const char* const kModeForms[] = {"FIXed|CW", "SWEep", "LIST"};
// Indexed by FrequencyMode, as the forms are, so the two arrays and the enum must keep one order.
// CW shares an entry with FIXed and is therefore read back as FIX.
const char* const kModeNames[] = {"FIX", "SWE", "LIST"};

ScpiError setMode(ScpiCall* call) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  const int mode = scpiChoice(call->unit->params[0], kModeForms, 3);
  if (mode < 0) return kScpiIllegalParameterValue;
  // The index is cast straight to the enum: LIST is found at 2 and stored as the mode whose value
  // is 2. A run already under way keeps its plan.
  setupOf(call).mode = static_cast<FrequencyMode>(mode);  // for the next INITiate
  return kScpiNoError;
}

ScpiError modeQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, kModeNames[static_cast<int>(setupOf(call).mode)]);
  return error;
}

// ---- the span: STARt, STOP, CENTer, SPAN -----------------------------------

// What each takes and answers; a link may carry STARt or STOP past the
// range, which the sweep's start then reports.
struct SpanSetting {
  // Applied both to the channel's setup, for the current value, and to the defaults, for DEFault.
  double (*value)(const SweepSetup& setup);
  void (*set)(SweepSetup* setup, double hz);
  bool signedSpan;  // SPAN: -MAXimum to MAXimum (a negative one runs from higher to lower)
};

double startOf(const SweepSetup& setup) { return setup.start; }
double stopOf(const SweepSetup& setup) { return setup.stop; }

constexpr SpanSetting kStart = {startOf, setSweepStart, false};
constexpr SpanSetting kStop = {stopOf, setSweepStop, false};
// CENTer and SPAN are not stored: they are worked out from STARt and STOP, and setting either
// rewrites both ends. The order of commands therefore matters, as a later STARt moves the centre
// and the span too.
constexpr SpanSetting kCenter = {sweepCenter, setSweepCenter, false};
constexpr SpanSetting kSpan = {sweepSpan, setSweepSpan, true};

// With the default sweep of 100 to 1000 Hz, DEFault comes to 550 Hz for CENTer and 900 Hz for
// SPAN. MINimum is 0 for SPAN as well, though its setter takes negative numbers.
ScpiBounds spanBounds(const ScpiCall* call, const SpanSetting& setting) {
  return ScpiBounds{0.0, highest(call), setting.value(defaults())};
}

// Only the number given is checked here, not the ends it leads to. With a centre of 550 Hz, a span
// of 2000 Hz is stored as -450 to 1550 Hz, provided 2000 Hz is within the highest frequency.
ScpiError setSpanSetting(ScpiCall* call, const SpanSetting& setting) {
  const double most = highest(call);
  const ScpiAccepted accepted{setting.signedSpan ? -most : 0.0, most, true};
  double hz = 0.0;
  const ScpiError error = readScpiSetting(*call->unit, ScpiUnits::Hertz, spanBounds(call, setting), accepted, &hz);
  if (error == kScpiNoError) setting.set(&setupOf(call), hz);
  return error;
}

ScpiError spanSettingQuery(ScpiCall* call, const SpanSetting& setting) {
  return answerScpiSetting(call, ScpiUnits::Hertz, spanBounds(call, setting), setting.value(setupOf(call)));
}

// The table's handlers take only the call, so each of these pairs binds one SpanSetting to the
// shared setter and query.
ScpiError setStart(ScpiCall* call) { return setSpanSetting(call, kStart); }
ScpiError startQuery(ScpiCall* call) { return spanSettingQuery(call, kStart); }
ScpiError setStop(ScpiCall* call) { return setSpanSetting(call, kStop); }
ScpiError stopQuery(ScpiCall* call) { return spanSettingQuery(call, kStop); }
ScpiError setCenter(ScpiCall* call) { return setSpanSetting(call, kCenter); }
ScpiError centerQuery(ScpiCall* call) { return spanSettingQuery(call, kCenter); }
ScpiError setSpan(ScpiCall* call) { return setSpanSetting(call, kSpan); }
ScpiError spanQuery(ScpiCall* call) { return spanSettingQuery(call, kSpan); }

// ---- SWEep: POINts, SPACing, TIME, DWELl, DIRection -------------------------

constexpr ScpiBounds kPointsBounds = {kFewestSweepPoints, kMostSweepPoints, 10};

ScpiError setPoints(ScpiCall* call) {
  double points = 0.0;
  const ScpiError error =
      readScpiSetting(*call->unit, ScpiUnits::None, kPointsBounds, ScpiAccepted{kFewestSweepPoints, kMostSweepPoints, true},
                      &points);
  if (error != kScpiNoError) return error;
  // A fraction is rounded to a whole count, so 10.4 becomes 10. As TIME stays, the dwell changes:
  // 1 s over 10 points is 0.1 s each, over 20 points 0.05 s.
  setSweepPoints(&setupOf(call), static_cast<uint32_t>(std::nearbyint(points)));  // TIME is kept
  return kScpiNoError;
}

ScpiError pointsQuery(ScpiCall* call) {
  return answerScpiSetting(call, ScpiUnits::None, kPointsBounds, setupOf(call).points);
}

const char* const kSpacingForms[] = {"LINear", "LOGarithmic"};

ScpiError setSpacing(ScpiCall* call) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  const int spacing = scpiChoice(call->unit->params[0], kSpacingForms, 2);
  if (spacing < 0) return kScpiIllegalParameterValue;
  // The index decides: 0 is LINear, 1 is LOGarithmic. Whether the span suits logarithmic spacing
  // is not looked at here, since STARt and STOP may still change.
  setupOf(call).logarithmic = spacing == 1;
  return kScpiNoError;
}

ScpiError spacingQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, setupOf(call).logarithmic ? "LOG" : "LIN");
  return error;
}

// A time below the line's shortest dwell is taken (settings pass through
// such values while they are set one by one); the sweep's start refuses it.
ScpiBounds timeBounds(const ScpiCall* call) {
  // MINimum is the whole sweep's shortest time, one shortest dwell for each point, so it grows
  // with POINts. If a frame took 50 bits at 9600 baud, 10 points would need about 0.052 s.
  return ScpiBounds{shortest(call) * setupOf(call).points, kLongestSweepSeconds, defaults().time};
}

ScpiError setTime(ScpiCall* call) {
  double seconds = 0.0;
  const ScpiError error = readScpiSetting(*call->unit, ScpiUnits::Seconds, timeBounds(call),
                                          ScpiAccepted{0.0, kLongestSweepSeconds, false}, &seconds);
  if (error == kScpiNoError) setupOf(call).time = seconds;
  return error;
}

ScpiError timeQuery(ScpiCall* call) {
  return answerScpiSetting(call, ScpiUnits::Seconds, timeBounds(call), setupOf(call).time);
}

// The longest dwell is the longest sweep shared among the points, so that the TIME worked out from
// it stays within its own limit. DEFault is the default sweep's 1 s over 10 points, 0.1 s,
// whatever POINts is now.
ScpiBounds dwellBounds(const ScpiCall* call) {
  return ScpiBounds{shortest(call), kLongestSweepSeconds / setupOf(call).points, sweepDwell(defaults())};
}

ScpiError setDwell(ScpiCall* call) {
  double seconds = 0.0;
  const ScpiAccepted accepted{0.0, kLongestSweepSeconds / setupOf(call).points, false};
  const ScpiError error = readScpiSetting(*call->unit, ScpiUnits::Seconds, dwellBounds(call), accepted, &seconds);
  // Kept as TIME, not as a dwell: 0.2 s at 10 points stores 2 s, and a later POINts of 20 makes
  // the dwell 0.1 s. A client that wants a certain dwell sets POINts first.
  if (error == kScpiNoError) setSweepDwell(&setupOf(call), seconds);
  return error;
}

ScpiError dwellQuery(ScpiCall* call) {
  return answerScpiSetting(call, ScpiUnits::Seconds, dwellBounds(call), sweepDwell(setupOf(call)));
}

const char* const kDirectionForms[] = {"UP", "DOWN"};

ScpiError setDirection(ScpiCall* call) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  const int direction = scpiChoice(call->unit->params[0], kDirectionForms, 2);
  if (direction < 0) return kScpiIllegalParameterValue;
  // The direction is a flag of its own and leaves STARt and STOP as they are.
  setupOf(call).down = direction == 1;
  return kScpiNoError;
}

ScpiError directionQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, setupOf(call).down ? "DOWN" : "UP");
  return error;
}

// ---- LIST: FREQuency, DWELl ------------------------------------------------

// Every value read before any is kept: one that is wrong keeps the old list.
ScpiError readList(ScpiCall* call, ScpiUnits units, ScpiBounds bounds, ScpiAccepted accepted,
                   std::vector<double>* values) {
  // An empty list is refused, so a stored list always keeps at least one value.
  const auto& params = call->unit->params;
  if (params.empty()) return kScpiMissingParameter;
  if (params.size() > kMostListPoints)
    return scpiErrorSaying(call, kScpiTooMuchData,
                           std::to_string(params.size()) + " values; a list holds at most " +
                               std::to_string(kMostListPoints));
  std::vector<double> read(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ScpiError error = readScpiValue(params[i], units, bounds, accepted, &read[i]);
    // The detail counts from 1, as a user would: a wrong third parameter is reported as value 3.
    if (error != kScpiNoError) return scpiErrorSaying(call, error, "value " + std::to_string(i + 1));
  }
  // Reached only when all values were read, so the replacement is whole.
  values->swap(read);
  return kScpiNoError;
}

std::string listText(const std::vector<double>& values) {
  std::string text;
  // The separator goes before every value but the first, giving for example 100,200,300 with no
  // comma at the end.
  for (double value : values) text += (text.empty() ? "" : ",") + formatScpiDecimal(value);
  return text;
}

ScpiError noParamsAnswering(ScpiCall* call, const std::string& text) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, text);
  return error;
}

// DEFault as a list value means the channel's own reset frequency, not the 1000 Hz of the default
// list. The length is not compared with the dwell list here, as the two are set by separate
// commands.
ScpiError setListFrequencies(ScpiCall* call) {
  const Generator& generator = *generatorOf(call);
  const double byDefault = generator.resetFreq[call->suffix - 1];
  return readList(call, ScpiUnits::Hertz, ScpiBounds{0.0, highest(call), byDefault},
                  ScpiAccepted{0.0, highest(call), true}, &setupOf(call).listFrequencies);
}

ScpiError listFrequenciesQuery(ScpiCall* call) { return noParamsAnswering(call, listText(setupOf(call).listFrequencies)); }

ScpiError listFrequencyCount(ScpiCall* call) {
  return noParamsAnswering(call, std::to_string(setupOf(call).listFrequencies.size()));
}

// Each dwell is held to the longest sweep on its own; the sum of the list is not checked here.
// MINimum stands for the shortest dwell at the present baud rate, yet shorter numbers are taken.
ScpiError setListDwells(ScpiCall* call) {
  return readList(call, ScpiUnits::Seconds, ScpiBounds{shortest(call), kLongestSweepSeconds, defaults().listDwells[0]},
                  ScpiAccepted{0.0, kLongestSweepSeconds, false}, &setupOf(call).listDwells);
}

ScpiError listDwellsQuery(ScpiCall* call) { return noParamsAnswering(call, listText(setupOf(call).listDwells)); }

ScpiError listDwellCount(ScpiCall* call) {
  return noParamsAnswering(call, std::to_string(setupOf(call).listDwells.size()));
}

// Each row gives the header, the setter and the query. The two POINts rows under LIST have no
// setter, because a list's length follows from the values sent.
constexpr ScpiRow kRows[] = {
    {"[:SOURce#]:FREQuency:MODE", setMode, modeQuery},
    {"[:SOURce#]:FREQuency:STARt", setStart, startQuery},
    {"[:SOURce#]:FREQuency:STOP", setStop, stopQuery},
    {"[:SOURce#]:FREQuency:CENTer", setCenter, centerQuery},
    {"[:SOURce#]:FREQuency:SPAN", setSpan, spanQuery},
    {"[:SOURce#]:SWEep:POINts", setPoints, pointsQuery},
    {"[:SOURce#]:SWEep:SPACing", setSpacing, spacingQuery},
    {"[:SOURce#]:SWEep:TIME", setTime, timeQuery},
    {"[:SOURce#]:SWEep:DWELl", setDwell, dwellQuery},
    {"[:SOURce#]:SWEep:DIRection", setDirection, directionQuery},
    {"[:SOURce#]:LIST:FREQuency", setListFrequencies, listFrequenciesQuery},
    {"[:SOURce#]:LIST:FREQuency:POINts", nullptr, listFrequencyCount},
    {"[:SOURce#]:LIST:DWELl", setListDwells, listDwellsQuery},
    {"[:SOURce#]:LIST:DWELl:POINts", nullptr, listDwellCount},
    // The rest of SCPI's SWEep and LIST (STEP, COUNt, GENeration, SEQuence,
    // ...): refused as missing hardware, never taken as done.
    lackedScpiBranch("[:SOURce#]:SWEep|LIST"),
};

}  // namespace

const ScpiTable kSweepScpi = {kRows, sizeof kRows / sizeof kRows[0], nullptr, 0, kGeneratorChannels};
