#pragma once
// Start-up: wavedesk.ini into AppState.

// Opens wavedesk.ini, or creates it and puts the nine defaults into the store,
// then reads the nine keys into the settings fields of AppState. False, with
// nothing read, when the file can be neither opened nor created. FreqStep is
// the caller's to derive from the fields read (the controller's start-up
// step does so right after this).
bool loadSettings();
