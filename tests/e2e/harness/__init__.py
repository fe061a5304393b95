"""Drives the real wavedesk.exe under Wine: a private Wine prefix on its own
X display, a pty pair standing in for the generator's serial line, and small
Win32 helper programs that look at the panel's windows and hold files open."""
