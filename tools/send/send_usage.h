#pragma once
// The --help text of wavedesk-send, its commands and options in short.

const char* sendUsageText();
