#pragma once
// Seam of the settle: a wait that a stop request does not cut short, so that
// the point in flight is measured whole before Ctrl+C ends the sweep. posix/
// and win32/ define it; the tests link a fake clock.

void pauseMillis(double millis);
