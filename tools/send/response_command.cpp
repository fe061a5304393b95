/*
 * Plans a frequency-response sweep and runs it: the generator is tuned over the serial line, a
 * scope is read at each point, and the results go to standard output and to optional CSV and SVG
 * files. planResponse has to succeed first, because runResponse takes its frequencies and families
 * as given. The sweep calls back into putGeneratorOn and pointDone, which have no parameter for
 * the run's state and so share the file-level context that runResponse resets at its start. Notes,
 * progress and errors go to standard error, which leaves standard output to the results.
 */
#include "tools/send/response_command.h"

#include <cstdio>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/tuning_word.h"
#include "settings/settings_encoding.h"
#include "tools/common/named_files.h"
#include "tools/common/printed_text.h"
#include "tools/response/bode_svg.h"
#include "tools/response/response_output.h"
#include "tools/response/response_points.h"
#include "tools/response/response_sweep.h"
#include "tools/response/terminal.h"
#include "tools/common/whole_file.h"
#include "tools/scope/family_file.h"
#include "tools/scope/scope_link.h"
#include "tools/send/file_trouble.h"
#include "tools/send/frame_report.h"
#include "tools/send/frame_sending.h"
#include "tools/dialects/frequency_check.h"
#include "tools/common/frequency_text.h"
#include "tools/common/sweep_clock.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
// A stop by signal exits with this plus the signal's number: SIGINT 2 gives 130.
constexpr int kExitSignalBase = 128;

void note(const std::string& message) { printText(stderr, "wavedesk-send: " + message + "\n"); }

int fail(int code, const std::string& message) {
  note(message);
  return code;
}

// What the sweep's callbacks need to know.
struct RunContext {
  int channel = 1;
  bool json = false;
  bool progress = false;     // standard error is a terminal
  // Length of the text now on the live line; 0 means there is nothing to pad over or erase.
  std::size_t progressWidth = 0;
} context;

// Sends one frame and counts it as done only when it was both written and drained, so the scope is
// not read while the frame is still on its way. The frequency handed back is worked out from the
// tuning word in the frame, not copied from hz, since the generator can only produce whole steps.
bool putGeneratorOn(double hz, double* outHz, std::string* why) {
  const FrameReport report = reportFrame(context.channel, hz, appState.FreqStep);
  const FrameOutcome outcome = writeFrame(appState.SerialLink, report.frame, appState.BaudRate);
  if (!outcome.written || !outcome.drained) {
    *why = "the frame for " + frequencyText(hz) + " Hz: " + lineTrouble(outcome, appState.BaudRate);
    return false;
  }
  *outHz = outputFrequency(tuningWordOf(report.frame), appState.FreqStep);
  return true;
}

// The live line: rewritten in place, padded over a longer one before it.
void showProgress(const std::string& text) {
  if (!context.progress) return;
  std::string line = text;
  // After a text of 30 characters, one of 24 gets 6 spaces, which wipe the old tail. The width
  // kept is that of the text without its padding, so lines do not stay long for ever.
  if (line.size() < context.progressWidth) line.append(context.progressWidth - line.size(), ' ');
  context.progressWidth = text.size();
  printText(stderr, "\r" + line);
}

void clearProgress() {
  if (!context.progress || context.progressWidth == 0) return;
  printText(stderr, "\r" + std::string(context.progressWidth, ' ') + "\r");
  context.progressWidth = 0;
}

// Tells the sweep whether the result line got out; false is how it learns that standard output is
// gone.
bool pointDone(const ResponsePoint& point, uint64_t k, uint64_t count) {
  const std::string line = context.json ? responsePointJson(point, k) : responsePointText(point, k);
  const bool ok = printText(stdout, line + "\n");
  showProgress(responseProgressText(point, k, count));
  return ok;
}

std::string hertzText(double hz) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", hz);
  return text;
}

// "10 Hz", "100 kHz": as the plot's axis labels write frequencies.
std::string hertzLabel(double hz) {
  const std::string number = engineeringText(hz);
  // A space in the number means an SI prefix follows it, so "100 k" takes "Hz" directly, while a
  // bare "10" needs the space first.
  return number + (number.find(' ') == std::string::npos ? " Hz" : "Hz");
}

// The file's text as UTF-8, by its byte-order mark as Notepad saves it (UTF-8
// with or without one, UTF-16 with one).
bool readWholeFile(const std::string& path, std::string* text, std::string* reason) {
  std::FILE* file = openNamedFile(path, "rb");
  if (file == nullptr) {
    *reason = fileTrouble(path);
    return false;
  }
  char buffer[4096];
  std::size_t got = 0;
  // Appending ends once 1 MiB is held, which bounds the memory used whatever the path names.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text->size() < 1024 * 1024)
    text->append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) *reason = fileTrouble(path);
  *text = fileTextAsUtf8(*text);
  return !failed;
}

// One line each for the readings the scope called invalid: where the gaps are.
void noteGaps(const std::vector<ResponsePoint>& points) {
  for (const ResponsePoint& p : points) {
    const struct {
      const Reading& reading;
      const char* what;
    } values[] = {{p.vin, "input amplitude"}, {p.vout, "output amplitude"}, {p.phase, "phase"}};
    for (const auto& v : values) {
      // A point can give up to three notes, as each reading carries its own validity.
      if (!v.reading.valid)
        note("at " + hertzText(p.hz) + " Hz the scope gave no valid " + v.what + ": a gap in the results");
    }
  }
}

// These words are the values of "end" in the closing JSON line, so programs reading it depend on
// them.
const char* endName(ResponseEnd end) {
  switch (end) {
    case ResponseEnd::Done: return "done";
    case ResponseEnd::Stopped: return "stopped";
    case ResponseEnd::GeneratorFailed: return "line_failed";
    case ResponseEnd::ScopeFailed: return "scope_failed";
    case ResponseEnd::OutputClosed: return "output_closed";
  }
  return "";
}

}  // namespace

bool planResponse(const ResponseOptions& options, ResponsePlan* plan, std::string* error) {
  plan->families.clear();
  if (!options.familyFile.empty()) {
    std::string text, reason;
    ScopeFamily family;
    if (!readWholeFile(options.familyFile, &text, &reason)) {
      *error = "cannot read --family-file " + options.familyFile + ": " + reason;
      return false;
    }
    if (!parseFamilyFile(text, &family, &reason)) {
      *error = "--family-file " + options.familyFile + ", " + reason;
      return false;
    }
    plan->families.push_back(family);
  }
  // The built-in families follow the file's, and --family is checked only after both are in, so it
  // may name the family the file defines.
  for (const ScopeFamily& family : builtInScopeFamilies()) plan->families.push_back(family);
  if (!options.family.empty() && findScopeFamily(plan->families, options.family) == nullptr) {
    *error = "--family '" + options.family + "' is none of " + scopeFamilyNames(plan->families);
    return false;
  }
  // Zero points means that the count was not given and perDecade decides the spacing; the option
  // parser leaves exactly one of the two nonzero.
  const bool planned = options.points != 0
                           ? planResponseCount(options.from, options.to, options.points, options.lin,
                                               &plan->frequencies, error)
                           : planResponsePerDecade(options.from, options.to, options.perDecade, &plan->frequencies,
                                                   error);
  if (!planned) return false;
  if (!checkFrequencyInRange("--from", options.from, appState.AccumLen, appState.FreqStep, error) ||
      !checkFrequencyInRange("--to", options.to, appState.AccumLen, appState.FreqStep, error))
    return false;
  // Every point lies from --from to --to: the two ends cover them all.
  return true;
}

int runResponse(const ResponseOptions& options, const ResponsePlan& plan, bool json) {
  context = RunContext{};
  context.channel = options.channel;
  context.json = json;
  context.progress = standardErrorIsTerminal();
  const std::string where = "the scope at " + options.scope.text;

  double firstAlias = 0;
  uint64_t aliases = 0;
  for (double hz : plan.frequencies) {
    // The count goes up only for frequencies above the alias limit, and its old value of 0 marks
    // the first of them. Aliasing is warned about but does not stop the run.
    if (hz > aliasFrequency(appState.GenFreq, appState.Cycle) && aliases++ == 0) firstAlias = hz;
  }
  if (aliases != 0) note(aliasWarning(firstAlias, aliases, appState.GenFreq, appState.Cycle));

  ScopeLink link;
  std::string reason, idn;
  // Nothing is open yet if this fails; each later return has to close the link itself.
  if (!scopeOpen(options.scope, &link, &reason)) return fail(kExitFailed, "cannot reach " + where + ": " + reason);
  if (!scopeQuery(&link, "*IDN?", &idn, &reason)) {
    scopeClose(&link);
    return fail(kExitFailed, where + " did not answer '*IDN?': " + reason);
  }
  // A named family overrides what the scope says of itself, which lets a scope with an unknown
  // *IDN? answer be used. The answer is still required, as proof that something is talking.
  const ScopeFamily* family = options.family.empty() ? scopeFamilyForIdn(plan.families, idn)
                                                     : findScopeFamily(plan.families, options.family);
  if (family == nullptr) {
    scopeClose(&link);
    return fail(kExitFailed, where + " answers *IDN? with '" + idn + "', which names no family known here (" +
                                 scopeFamilyNames(plan.families) + "): give --family NAME or --family-file FILE");
  }
  note("scope " + idn + " at " + options.scope.text + ", family " + family->name + ", over " + scopeLinkName(link));

  // The session holds pointers to the link and the family, so both have to outlive the sweep.
  ScopeSession session{&link, family, options.in, options.out, std::string(), false};
  PointSettings settings;
  settings.periods = options.periods;
  settings.settleMillis = options.settleMillis;
  settings.average = options.average;
  const ResponseRun run{&session, &plan.frequencies, settings, putGeneratorOn, pointDone};
  const ResponseResult result = runResponseSweep(run);
  // The live line is wiped before any note is printed, or the first one would start in the middle
  // of it.
  clearProgress();
  scopeClose(&link);

  noteGaps(result.points);
  double corner = 0;
  if (minus3DbFrequency(result.points, &corner)) note("-3 dB at " + hertzText(corner) + " Hz");

  const std::string count = std::to_string(result.points.size()) + " of " + std::to_string(plan.frequencies.size()) + " points";
  // Failure is the starting value, so only a finished or a stopped sweep has to set its own code.
  int code = kExitFailed;
  std::string message;
  switch (result.end) {
    case ResponseEnd::Done: code = kExitDone; break;
    case ResponseEnd::Stopped:
      code = kExitSignalBase + stopSignalNumber();
      message = "stopped after " + count;
      break;
    case ResponseEnd::GeneratorFailed: message = "stopped after " + count + ": " + result.error; break;
    case ResponseEnd::ScopeFailed:
      // Without a saved setup the scope failed before measuring began, so a count of points would
      // say nothing.
      message = result.setupSaved ? where + " failed after " + count + ": " + result.error : where + ": " + result.error;
      break;
    case ResponseEnd::OutputClosed: message = "standard output is closed: stopped after " + count; break;
  }
  if (result.setupSaved && !result.setupRestored) {
    note("the scope's timebase and scales could not be put back: " + result.restoreError);
    // Only success is turned into failure: a sweep stopped by Ctrl+C still exits with 130 when the
    // scope could not be put back. The file writing below keeps to the same rule.
    if (code == kExitDone) code = kExitFailed;
  }
  // A sweep that ended early still writes the points it has. One that never saved the scope's
  // setup leaves existing files untouched.
  if (result.setupSaved) {
    const std::string title = "Frequency response, " + hertzLabel(options.from) + " to " + hertzLabel(options.to) +
                              " (" + family->name + ")";
    // The contents are built only for the files asked for; an empty path marks one that was not.
    const struct {
      const std::string& path;
      std::string content;
    } files[] = {{options.csv, options.csv.empty() ? std::string() : responseCsv(result.points)},
                 {options.svg, options.svg.empty() ? std::string() : bodeSvg(result.points, title)}};
    for (const auto& file : files) {
      if (file.path.empty()) continue;
      std::string why;
      if (!writeWholeFile(file.path, file.content, &why)) {
        note("cannot write " + file.path + ": " + why);
        if (code == kExitDone) code = kExitFailed;
      }
    }
  }
  // This comes after the files are written because "exit" must be the final code. A full sweep
  // whose CSV failed gives "end":"done" with "exit":1, and the reason is on standard error only. A
  // closed output gets no line at all.
  if (json && result.end != ResponseEnd::OutputClosed) {
    std::string end = std::string("{\"end\":\"") + endName(result.end) + "\",\"points\":" +
                      std::to_string(result.points.size()) + ",\"of\":" + std::to_string(plan.frequencies.size()) +
                      ",\"exit\":" + std::to_string(code);
    if (!message.empty()) end += ",\"error\":" + jsonString(message);
    printText(stdout, end + "}\n");
  }
  if (!message.empty()) note(message);
  return code;
}
