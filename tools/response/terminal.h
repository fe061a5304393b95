#pragma once
// Seam of the progress line: whether standard error is a terminal (a console
// on Windows), where a line that rewrites itself can be read. posix/ and
// win32/ define it.

bool standardErrorIsTerminal();
