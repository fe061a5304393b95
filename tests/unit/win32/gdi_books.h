#pragma once
// The window layer's GDI seam (ui/win32/gdi_objects.h) with books kept: the
// real GDI objects are made and released, and every one is written down
// with how often it was given back. A handle value the system hands out
// again after a release starts an entry of its own.
#include <windows.h>

#include <string>
#include <vector>

enum class GdiKind { Font, Icon, Bitmap };

struct GdiEntry {
  GdiKind kind;
  void* handle;
  int releases;
};

// Every object made since the books were last cleared, in the order made.
const std::vector<GdiEntry>& gdiBooks();
void clearGdiBooks();

// Objects of `kind` made and not yet released.
int liveObjects(GdiKind kind);
// Whether `handle` is an object of `kind` that was made and not yet released.
bool isLive(GdiKind kind, const void* handle);
// Releases that match no object made and not yet released (a second
// release, one of the wrong kind, or of something never made), as text.
const std::vector<std::string>& strayReleases();
