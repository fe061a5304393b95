#pragma once
// Seam of the sender's help: what a page says of the platform this build
// runs on (where the settings are looked for, how a port is named, how
// --exec runs a command, which signals stop it, where its documents are).
// POSIX and Win32 define it, so that each build's notes change without
// touching the pages.

// The pages of wavedesk-send's help: the short one of --help, and each
// command's own (wavedesk-send COMMAND --help).
enum class HelpPage { Main, Set, Sweep, List, Serve, Response };

// The notes that end `page`, in lines of at most 80 characters, each ended
// by a newline; an empty text for a page without any.
const char* platformHelpNotes(HelpPage page);

// The documents the pages point to, as this build's user has them: on Linux
// the sources' docs/, on Windows the texts beside the program in its zip
// (SCPI.txt, and README.txt by section). At most 56 characters.
enum class HelpDocument { Commands, Instrument, Response };
const char* platformDocument(HelpDocument document);
