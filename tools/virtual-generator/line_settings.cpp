/*
 * Turns termios settings into report text and baud rates into speed codes. One table serves both
 * directions, so a rate that can be set is also one that can be named.
 */
#include "tools/virtual-generator/line_settings.h"

namespace {

// A speed code need not equal its rate as a number, so each is paired with the rate as text.
struct SpeedCode {
  speed_t code;
  const char* baud;
};

constexpr SpeedCode kSpeeds[] = {
    {B0, "0"},           {B50, "50"},         {B75, "75"},         {B110, "110"},       {B134, "134"},
    {B150, "150"},       {B200, "200"},       {B300, "300"},       {B600, "600"},       {B1200, "1200"},
    {B1800, "1800"},     {B2400, "2400"},     {B4800, "4800"},     {B9600, "9600"},     {B19200, "19200"},
    {B38400, "38400"},   {B57600, "57600"},   {B115200, "115200"}, {B230400, "230400"},
#ifdef B460800
    {B460800, "460800"}, {B500000, "500000"}, {B576000, "576000"}, {B921600, "921600"}, {B1000000, "1000000"},
    {B1152000, "1152000"}, {B1500000, "1500000"}, {B2000000, "2000000"}, {B2500000, "2500000"},
    {B3000000, "3000000"}, {B3500000, "3500000"}, {B4000000, "4000000"},
#endif
};

std::string baudOf(speed_t code) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.code == code) return s.baud;
  }
  return "?";
}

const char* parityOf(tcflag_t cflag) {
  // PARENB is tested first, since PARODD may be set while parity is off and then means nothing.
  if (!(cflag & PARENB)) return "none";
#ifdef CMSPAR
  // With CMSPAR the parity bit is constant, and PARODD chooses its value: set for mark, clear for
  // space.
  if (cflag & CMSPAR) return (cflag & PARODD) ? "mark" : "space";
#endif
  return (cflag & PARODD) ? "odd" : "even";
}

char dataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return '5';
    case CS6: return '6';
    case CS7: return '7';
    default: return '8';
  }
}

}  // namespace

std::string describeLine(const struct termios& line) {
  return "line speed=" + baudOf(cfgetospeed(&line)) + " data=" + dataBitsOf(line.c_cflag) +
         " parity=" + parityOf(line.c_cflag) + " stop=" + ((line.c_cflag & CSTOPB) ? "2" : "1");
}

bool speedCodeOf(long baud, speed_t* code) {
  // The rate is compared as decimal text: 9600 becomes "9600" and finds B9600.
  const std::string text = std::to_string(baud);
  for (const SpeedCode& s : kSpeeds) {
    // B0 asks the line to hang up rather than setting a speed, so a rate of 0 is refused.
    if (text == s.baud && s.code != B0) {
      *code = s.code;
      return true;
    }
  }
  return false;
}

std::string outputTranslations(const struct termios& line) {
  // Without OPOST the other output flags have no effect, so they are not looked at.
  if (!(line.c_oflag & OPOST)) return std::string();
  std::string text = "opost";
  if (line.c_oflag & ONLCR) text += " onlcr";
  if (line.c_oflag & OCRNL) text += " ocrnl";
  if (line.c_oflag & ONLRET) text += " onlret";
#ifdef OLCUC
  if (line.c_oflag & OLCUC) text += " olcuc";
#endif
  // OPOST with none of the listed flags counts as no translation.
  return text == "opost" ? std::string() : text;
}
