#pragma once
// The command set of Siglent's SDG generators over the LAN, as far as an
// oscilloscope's built-in Bode plot steers an external generator with it:
// IDN-SGLT-PRI?, and per channel C<n>:BSWV (the basic wave: WVTP, FRQ, AMP,
// OFST, PHSE) and C<n>:OUTP (ON, OFF, LOAD, PLRT), commands and queries.
// FRQ and OUTP ON/OFF reach the generator as SOURce<n>:FREQuency and
// OUTPut<n> do; the levels the board cannot set are recorded and answered,
// never sent, and the user is told of them on the server's output. The
// engine's device context is the Generator.
#include "tools/scpi/scpi_tree.h"

extern const ScpiTable kSiglentSdg;

// The model IDN-SGLT-PRI? names unless the user gives another: one of the
// generators the scopes accept.
inline constexpr char kDefaultSdgModel[] = "SDG1062X";
