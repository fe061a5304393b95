#pragma once
// The help of wavedesk-send: the short page of --help (the commands and the
// options every command takes) and each command's own page, with the notes
// of the platform this build runs on (help_notes.h).
#include <string>

#include "tools/send/help_notes.h"

// The text of `page`, in lines of at most 80 characters.
std::string sendUsageText(HelpPage page);
