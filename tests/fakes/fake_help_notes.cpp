// The help's notes of the platform, for unit tests of the help pages: a
// marker on each page, so that a test sees where the notes and documents go.
#include "tools/send/help_notes.h"

const char* platformHelpNotes(HelpPage) { return "(the platform's notes)\n"; }

const char* platformDocument(HelpDocument) { return "(the platform's document)"; }
