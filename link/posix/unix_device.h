#pragma once
// Which Linux device the termios port opens for a device path of the link.
#include <string>

// A Windows device name as the Linux device Wine gives it by default:
// \\.\COMn (or \\.\comn) is /dev/ttyS(n-1), for any n from 1 on. Any other
// \\.\ name is no device here (""), nor is a COM number with a leading zero,
// which on Windows names another port than COMn. A path that does not begin
// with \\.\ is taken as it is.
std::string unixDeviceFor(const std::string& devicePath);
