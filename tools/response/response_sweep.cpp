/*
 * Runs the sweep: saves the scope's setup, then for each frequency sets the generator, measures
 * and reports the point. Every way out of the loop leads to the same restoring step, so an early
 * end must break, not return.
 */
#include "tools/response/response_sweep.h"

#include "tools/common/sweep_clock.h"

ResponseResult runResponseSweep(const ResponseRun& run) {
  ResponseResult result;
  ScopeSession* session = run.session;
  ScopeSetup setup;
  // Nothing has been changed on the scope yet, so a failure here can return without restoring.
  if (!saveScopeSetup(session, &setup)) {
    result.end = ResponseEnd::ScopeFailed;
    result.error = session->error;
    return result;
  }
  result.setupSaved = true;
  double scales[2] = {setup.inScale, setup.outScale};
  const uint64_t count = run.frequencies->size();
  for (uint64_t k = 0; k < count; ++k) {
    if (stopRequested()) {
      result.end = ResponseEnd::Stopped;
      break;
    }
    double outHz = 0;
    std::string why;
    if (!run.setFrequency((*run.frequencies)[k], &outHz, &why)) {
      result.end = ResponseEnd::GeneratorFailed;
      result.error = why;
      break;
    }
    ResponsePoint point;
    // Measures at the frequency the generator reports, which also becomes the point's `hz`.
    const PointOutcome outcome = measurePoint(session, run.settings, outHz, scales, &point);
    if (outcome == PointOutcome::LinkFailed) {
      result.end = ResponseEnd::ScopeFailed;
      result.error = session->error;
      break;
    }
    // Stored before it is reported, so a point whose output failed is still in the result.
    result.points.push_back(point);
    if (!run.pointDone(point, k, count)) {
      result.end = ResponseEnd::OutputClosed;
      break;
    }
  }
  if (session->linkLost) {
    result.restoreError = "the link to the scope is lost";
    return result;
  }
  // Restoring may overwrite `session->error`; the sweep's own message is kept aside and put back.
  const std::string error = session->error;
  result.setupRestored = restoreScopeSetup(session, setup);
  if (!result.setupRestored) result.restoreError = session->error;
  session->error = error;
  return result;
}
