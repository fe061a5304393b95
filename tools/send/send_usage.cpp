/*
 * Builds the help text of wavedesk-send from page texts held as constants. sendUsageText picks the
 * text of a page, joins to it the shared passages on frequencies and pacing where the command
 * needs them, then appends the platform's notes and, on a command's page, a pointer to the main
 * help. Pages that name documents do so by a place in braces, which withDocuments swaps for what
 * platformDocument returns. The joins rely on how each constant ends, with or without a blank
 * line, so an edit to the end of one changes the layout of the page built from it. No state is
 * kept between calls.
 */
#include "tools/send/send_usage.h"

namespace {

// How a frequency is written: the same for set, sweep and list.
const char kFrequencyText[] =
    "A frequency is a decimal number with an optional fraction, exponent and unit:\n"
    "1500, 1.5k, \"1.5 kHz\", 1e6, \"2 MHz\" (Hz and kHz in any case, MHz with a\n"
    "capital M, or k, K, M), or the panel's $5DC (hexadecimal) or %1010 (binary).\n"
    "A small m (mHz, m) is refused, millihertz in SI but megahertz to SCPI: write\n"
    "MHz, or the number in Hz. The word is the frequency divided by the step\n"
    "(GenFreq / Cycle / 2^AccumLen), rounded; a frequency the word cannot carry is\n"
    "refused, and every point is checked before the first frame is sent. Each\n"
    "frame is printed with the frequency asked for (req) and the one the word\n"
    "really gives (out).\n";

// What sweep and list share: the pace and the command run at each point.
const char kPacedOptions[] =
    "  --dwell MS       milliseconds from one frame to the next, at least the time\n"
    "                   of one frame on the line (five bytes of ten bits)\n"
    "  --exec CMD       after each frame has left and the dwell has passed, run CMD\n"
    "                   through the shell with WAVEDESK_CH, WAVEDESK_N,\n"
    "                   WAVEDESK_REQ_HZ, WAVEDESK_OUT_HZ and WAVEDESK_WORD in its\n"
    "                   environment, then send the next frame; its output is passed\n"
    "                   through; a non-zero exit stops the sweep (exit 1). Not run\n"
    "                   with --dry-run.\n";

// Printed without passing through withDocuments, so a place in braces written here would reach the
// user unfilled. The order in which the port is looked for and the exit codes are plain text, tied
// to no constant, and have to be kept in step by hand with the code that applies them. As an
// example of the last rule, a stop by SIGINT, signal 2, is 128 + 2 = 130.
const char kMain[] =
    "Usage: wavedesk-send [OPTIONS] COMMAND ARGUMENTS [COMMAND OPTIONS]\n"
    "\n"
    "Sends the DDS generator the command frames the wavedesk panel would send,\n"
    "with GenFreq, Cycle, AccumLen, BaudRate and Port from the panel's wavedesk.ini.\n"
    "\n"
    "Commands:\n"
    "  set CH FREQ                one frame: channel CH (1 or 2) to FREQ\n"
    "  sweep CH START STOP STEP   a sweep, one frame every --dwell MS\n"
    "  sweep CH START STOP --log N   the same, N points a decade\n"
    "  list CH [FILE]             the frequencies of FILE (or standard input)\n"
    "  serve                      the generator as a network instrument (SCPI)\n"
    "  response --scope ADDRESS --from F --to F\n"
    "                             a frequency response read from an oscilloscope\n"
    "wavedesk-send COMMAND --help says what a command takes.\n"
    "\n"
    "Options of every command:\n"
    "  --port DEVICE    the generator's serial port, instead of WAVEDESK_PORT and\n"
    "                   Port in the settings\n"
    "  --ini FILE       the settings file instead of those below (only ever read)\n"
    "  --baud N         the line speed instead of BaudRate\n"
    "  --dry-run        set, sweep, list: print the frames without opening a port\n"
    "  --json           one JSON object a frame or point, led by one for the opened\n"
    "                   port and closed by one for the end\n"
    "  --verbose, -v    say where the settings came from and why\n"
    "  --version        the version of this program\n"
    "  --help, -h       this text\n"
    "\n"
    "The port is named by --port, else by the environment variable WAVEDESK_PORT,\n"
    "else by Port in a settings file; with none of them nothing is sent (exit 2).\n"
    "\n"
    "Exit codes: 0 done; 1 the port, the settings, a frame, the output or CMD\n"
    "failed; 2 bad input (nothing sent); 128 + the signal when stopped; serve ends\n"
    "with 0 on a stop, a server's normal end.\n";

// The blank line at the end is needed: sendUsageText puts kFrequencyText straight after this text
// with nothing between them.
const char kSet[] =
    "Usage: wavedesk-send [OPTIONS] set CH FREQ\n"
    "\n"
    "Sends one frame: channel CH (1 or 2) to FREQ.\n"
    "\n";

// Ends on an option line with no blank line after it, because kPacedOptions follows directly and
// its options continue the same list in the same columns. A new option of sweep alone belongs at
// this end, not after a blank line. As the text describes the points, START 100, STOP 250 and STEP
// 60 give 100, 160 and 220; 280 would pass STOP.
const char kSweep[] =
    "Usage: wavedesk-send [OPTIONS] sweep CH START STOP STEP --dwell MS [--exec CMD]\n"
    "       wavedesk-send [OPTIONS] sweep CH START STOP --log N --dwell MS\n"
    "                                     [--exec CMD]\n"
    "\n"
    "Sends channel CH (1 or 2) START, START+STEP, ... up to the last point that\n"
    "does not pass STOP (a last point within a rounding error of STOP is STOP),\n"
    "one frame every --dwell MS, each printed with its time. The dwell is kept\n"
    "on a monotonic clock as absolute deadlines.\n"
    "\n"
    "  --log N          N points a decade instead of STEP (START, STOP above 0)\n";

// Has no options of its own, so unlike kSweep it closes with a blank line, and kPacedOptions then
// opens the option list. The least dwell named there is five bytes of ten bits, 50 bits: at 9600
// baud about 5.2 ms.
const char kList[] =
    "Usage: wavedesk-send [OPTIONS] list CH [FILE] --dwell MS [--exec CMD]\n"
    "\n"
    "Sends channel CH (1 or 2) the frequencies of FILE, one a line (blank lines\n"
    "skipped, CR LF taken), or of standard input when FILE is missing or -, one\n"
    "frame every --dwell MS. The whole list is read first, to the end of a pipe\n"
    "too, and every line checked (a bad one named by its number).\n"
    "\n";

// Goes through withDocuments for {commands} and {instrument}. The ports, limits and times are
// typed into the text rather than taken from constants such as kPortmapperPort, so a changed
// default must be changed here as well. A --core-ports BASE of 9000 stands for 9000 to 9009, ten
// ports, the same number the system picks without the option.
const char kServe[] =
    "Usage: wavedesk-send [OPTIONS] serve [--listen ADDR:PORT] [--vxi11\n"
    "                     [--portmapper-port N] [--core-ports BASE]] [--idn-model M]\n"
    "                     [--telnet [PORT]] [--http PORT | --no-http]\n"
    "                     [--serial TEXT] [--mdns-name NAME | --no-mdns]\n"
    "\n"
    "The generator as a network instrument: SCPI commands over TCP, a raw socket\n"
    "(TCPIP::HOST::PORT::SOCKET) and with --vxi11 VXI-11 (TCPIP::HOST::INSTR),\n"
    "until stopped. Its commands and errors: SYSTem:HELP:HEADers? and\n"
    "{commands}; the whole story: {instrument}.\n"
    "\n"
    "  --listen ADDR:PORT  where serve listens (default 127.0.0.1:5025, this\n"
    "                   machine only: SCPI has no passwords); [::1]:5025 for IPv6;\n"
    "                   a host name is looked up (localhost:5025), IPv4 first;\n"
    "                   port 0 lets the system pick one\n"
    "  --vxi11          serve VXI-11 too: a portmapper on port 111, TCP and UDP,\n"
    "                   and the core channel\n"
    "  --portmapper-port N  the portmapper on port N instead of 111 (for tests and\n"
    "                   for clients that can be told where to ask)\n"
    "  --core-ports BASE  the core channel on ports BASE to BASE+9 (for a firewall\n"
    "                   rule; default: ten the system picks), handed out in turn\n"
    "                   to GETPORT over UDP, as a scope's Bode plot needs\n"
    "  --idn-model MODEL  the generator model serve answers IDN-SGLT-PRI? with,\n"
    "                   for a scope's Bode plot (default SDG1062X)\n"
    "  --telnet [PORT]  serve SCPI over telnet too, for a person at a terminal, on\n"
    "                   PORT of --listen's address (default 5024)\n"
    "  --http PORT      the web page on PORT of --listen's address (default 80,\n"
    "                   where it can be had: on Linux root or cap_net_bind_service)\n"
    "  --no-http        no web page\n"
    "  --serial TEXT    the serial number *IDN? and the adverts give (default: made\n"
    "                   from this machine's identity and the port's name, the same\n"
    "                   on every start)\n"
    "  --mdns-name NAME  the name serve is advertised under by DNS-SD (mDNS), where\n"
    "                   it listens on more than loopback (default \"wavedesk SERIAL\")\n"
    "  --no-mdns        no DNS-SD adverts\n"
    "  --verbose, -v    print every VXI-11 session, a scope's too\n"
    "\n"
    "serve keeps 16 raw-socket connections, 16 telnet, 16 VXI-11 and 16 web ones\n"
    "(8 of them event streams at most, which keep their places); a\n"
    "newcomer past them takes the place of the one idle longest: nothing\n"
    "received for a minute and no answer waiting, or a line or RPC record begun\n"
    "and unfinished after 5 s\n"
    "(WAVEDESK_SERVE_IDLE_MS and WAVEDESK_SERVE_PIECE_MS set the two times in\n"
    "milliseconds); with none idle it is refused. The same holds for VXI-11's 16\n"
    "links, 8 at most on one connection.\n";

// {response} stands here twice, once in a sentence and once inside an option's indented
// description, and withDocuments fills both. What it puts in is not wrapped again, so a line with
// a place grows or shrinks by the difference in length; leave room on such lines for the 80
// characters the header promises.
const char kResponse[] =
    "Usage: wavedesk-send [OPTIONS] response --scope ADDRESS --from F --to F\n"
    "         [--points N [--lin] | --per-decade N] [--channel 1|2] [--in N]\n"
    "         [--out N] [--family NAME] [--family-file FILE] [--settle MS]\n"
    "         [--periods N] [--average N] [--csv FILE] [--svg FILE] [--json]\n"
    "\n"
    "Sweeps the generator's channel through the points and, at each, reads the\n"
    "circuit's input and output amplitudes and the phase from an oscilloscope\n"
    "over SCPI; draws the Bode plot.\n"
    "The whole story: {response}.\n"
    "\n"
    "  --scope ADDRESS  HOST:PORT (raw SCPI socket, e.g. 192.168.1.50:5555), HOST or\n"
    "                   vxi11://HOST (VXI-11)\n"
    "  --family NAME    the scope's commands: rigol, siglent or keysight (default:\n"
    "                   from its *IDN? answer)\n"
    "  --family-file FILE  another family, from a small text file (its format:\n"
    "                   {response})\n"
    "  --channel 1|2    the generator's channel on the circuit (default 1)\n"
    "  --in N, --out N  the scope's channels on the circuit's input and output\n"
    "                   (default 1 and 2)\n"
    "  --from F         the first frequency\n"
    "  --to F           the last frequency\n"
    "  --points N       N points, log-spaced (with --lin: evenly spaced)\n"
    "  --per-decade N   N points a decade (also --log N; default 10)\n"
    "  --settle MS      the wait after each change (default: two screens of\n"
    "                   --periods periods, at least the scope's update)\n"
    "  --periods N      periods across the screen (default 4)\n"
    "  --average N      readings of each value a point, the median kept\n"
    "  --csv FILE       hz,vin_vpp,vout_vpp,gain_db,phase_deg, a row a point\n"
    "  --svg FILE       the Bode plot: gain and phase over a log frequency axis\n"
    "  --json           one JSON object a point on standard output\n"
    "\n"
    "A channel that is clipped, or uses under a fifth of the screen, gets\n"
    "another volts per division and is read again; at the end the timebase\n"
    "and both scales are put back. A reading the scope calls invalid is a gap,\n"
    "never a number. A stop ends the sweep after the point in flight and writes\n"
    "what there is. Files are written whole or not at all.\n";

// The page with its places for documents ("{response}") filled with where
// this build's user finds them.
std::string withDocuments(std::string text) {
  // Ties each place to the document that fills it. A place used in a page but absent from this
  // table stays in the output as written, braces included, so a new one needs a row here and a
  // HelpDocument value.
  const struct {
    const char* place;
    HelpDocument document;
  } places[] = {{"{commands}", HelpDocument::Commands},
                {"{instrument}", HelpDocument::Instrument},
                {"{response}", HelpDocument::Response}};
  // Works on the function's own copy of the text, one row at a time, so the page constants stay as
  // they are.
  for (const auto& p : places) {
    // Replaces every occurrence, not just the first. In "The whole story: {response}." the place
    // is found at offset 17 of the line, and its 10 characters give way to the document's text.
    // The search goes on from that same offset, the start of what was just put in, so a document's
    // text must not contain its own place.
    for (std::size_t at = text.find(p.place); at != std::string::npos; at = text.find(p.place, at))
      text.replace(at, std::string(p.place).size(), platformDocument(p.document));
  }
  return text;
}

}  // namespace

// Every page constant ends with a newline, so the "\n" put before each added part yields one blank
// line. The platform's notes have to end with a newline too, or the closing line would follow them
// without a gap.
std::string sendUsageText(HelpPage page) {
  std::string text;
  // There is no default case: a HelpPage value without its own case would leave the text empty,
  // and the page would hold only the notes and the closing line.
  switch (page) {
    case HelpPage::Main: text = kMain; break;
    // The first operand has to be made a std::string, since two character arrays cannot be joined
    // with +.
    case HelpPage::Set: text = std::string(kSet) + kFrequencyText; break;
    // kPacedOptions ends without a blank line, hence the "\n" before the frequency passage; the
    // list page is joined the same way.
    case HelpPage::Sweep: text = std::string(kSweep) + kPacedOptions + "\n" + kFrequencyText; break;
    case HelpPage::List: text = std::string(kList) + kPacedOptions + "\n" + kFrequencyText; break;
    case HelpPage::Serve: text = withDocuments(kServe); break;
    case HelpPage::Response: text = withDocuments(kResponse); break;
  }
  // Asked for by page, so a platform can add notes to some pages and none to others; an empty text
  // adds no blank line either.
  const std::string notes = platformHelpNotes(page);
  if (!notes.empty()) text += "\n" + notes;
  // Left off the main page, which is itself the text this line points to.
  if (page != HelpPage::Main) text += "\nThe options of every command: wavedesk-send --help.\n";
  return text;
}
