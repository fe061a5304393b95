#pragma once
// The LXI identification document (GET /lxi/identification), in the
// namespace of LXI's InstrumentIdentification schema 2.0, in its elements'
// names and order: maker, model, serial, firmware, and an interface of type
// LXI with the VISA resource strings, the host name, the first address it
// serves on and its MAC address where known. It has no LXIVersion: it
// claims no LXI conformance.
#include <string>

#include "tools/web/instrument_identity.h"

inline constexpr char kLxiIdentificationNamespace[] = "http://lxistandard.org/schemas/InstrumentIdentification/2.0";

std::string lxiIdentificationXml(const InstrumentIdentity& identity);
