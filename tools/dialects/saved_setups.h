#pragma once
// IEEE 488.2's *SAV n and *RCL n (n from 0 to 9) over the set-up file of
// setup_file.h at the generator's setupsPath, read whole at each command
// and written whole or not at all; and *OPT?, the options: none, "0".
#include "tools/scpi/scpi_tree.h"

extern const ScpiTable kSavedSetups;
