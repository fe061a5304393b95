// Being found on the LAN, its portable parts: the serial number, the services
// advertised and their TXT records, instance names and where adverts go.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/discovery/dns_sd_services.h"
#include "tools/discovery/serial_number.h"

namespace {

// The order is manufacturer, model, serial number, firmware, as kTxt below spells out. The values
// are given by position, so moving a field of GeneratorIdentity would silently shift them.
const GeneratorIdentity kIdentity{"wavedesk", "wavedesk-send", "3F2A9C1B7E40", "0.11"};
// Vectors compare element by element, so the order of the entries is checked as well as their
// text.
const std::vector<std::string> kTxt = {"txtvers=1", "Manufacturer=wavedesk", "Model=wavedesk-send",
                                       "SerialNumber=3F2A9C1B7E40", "FirmwareVersion=0.11"};

// derivedSerial keeps the first 12 hex digits in upper case. The first two cases share a machine
// and differ in port, so two ports of one computer get different numbers; the third shows that an
// empty machine still gives a number.
TEST(SerialNumber, IsTheStartOfTheNameBasedUuidOfTheMachineAndThePort) {
  // Python's uuid.uuid5(UUID("6b2c1a90-3e4f-5d11-8a7b-0c9de1f20314"), MACHINE + "\n" + PORT).hex[:12].upper():
  // RFC 4122's name-based UUID, computed apart from Boost.
  struct Case {
    const char* machine;
    const char* port;
    const char* serial;
  };
  const Case cases[] = {
      {"3d1219c7c4c5404aaa1f6d2a48adfda4", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
       "89F58A21A96B"},
      {"3d1219c7c4c5404aaa1f6d2a48adfda4", "/dev/ttyUSB0", "63B3F32D3954"},
      {"", "COM3", "E97812924F2E"},
  };
  for (const Case& c : cases) EXPECT_EQ(derivedSerial(c.machine, c.port), c.serial) << c.port;
}

// Handed to instrumentSerial as its source of the machine's identity, so the result does not
// depend on the computer running the tests.
bool knownMachine(std::string* identity, std::string*) {
  *identity = "3d1219c7c4c5404aaa1f6d2a48adfda4";
  return true;
}
// Writes an identity and then fails: the caller must go by the return value, and "left over" must
// not get into the serial number.
bool noMachine(std::string* identity, std::string* trouble) {
  *identity = "left over";
  *trouble = "no /etc/machine-id";
  return false;
}

TEST(SerialNumber, TheGivenOneWinsElseTheMachinesElseThePortsAloneWithANote) {
  // Not empty at the start, because a call with nothing to report has to clear the note.
  std::string note = "stale";
  // The lookup passed here fails, yet no note appears: with a serial given, the machine's identity
  // does not matter.
  EXPECT_EQ(instrumentSerial("BENCH-7", "/dev/ttyUSB0", noMachine, &note), "BENCH-7");
  EXPECT_EQ(note, "");
  EXPECT_EQ(instrumentSerial("", "/dev/ttyUSB0", knownMachine, &note), "63B3F32D3954");
  EXPECT_EQ(note, "");
  // The same number as derivedSerial gives for an empty machine and COM3 in the table above, so
  // the failed lookup's text was dropped.
  EXPECT_EQ(instrumentSerial("", "COM3", noMachine, &note), "E97812924F2E");
  EXPECT_EQ(note, "no identity of this machine (no /etc/machine-id): the serial number comes from the port's name "
                  "alone; give one with --serial");
}

// The longest good value has 40 characters and the last bad one 41. A comma separates the fields
// of an *IDN? reply and a semicolon separates replies; the quote, < and & are XML's markup, and a
// non-ASCII letter is refused by its bytes.
TEST(SerialNumber, TakesWhatFitsIdnTxtAndXmlAndNothingElse) {
  for (const char* good : {"0", "WD-1", "a_b.c+d/e:f#9", "1234567890123456789012345678901234567890"})
    EXPECT_EQ(serialTrouble(good), "") << good;
  for (const char* bad : {"", "A,B", "A;B", "A B", "A\"B", "A<B", "A&B", "\xC3\xA9", "A\nB",
                          "12345678901234567890123456789012345678901"})
    EXPECT_EQ(serialTrouble(bad), "expected 1 to 40 letters, digits and - _ . + / : #") << bad;
}

// A port of 0 means the listener is off. The ports are given as raw, telnet, page, VXI-11, but the
// adverts come out in another order, and the one page port gives two of them: {40001, 40002, 8080,
// 0} becomes _lxi 8080, _http 8080, _scpi-raw 40001, _scpi-telnet 40002.
TEST(Adverts, EachListenerThatIsOnGivesItsServiceInTheTablesOrder) {
  struct Case {
    const char* name;
    ServedPorts ports;
    std::vector<std::pair<std::string, uint16_t>> services;
  };
  const Case cases[] = {
      {"raw_only", {5025, 0, 0, 0}, {{"_scpi-raw._tcp", 5025}}},
      {"with_vxi11", {5025, 0, 0, 111}, {{"_scpi-raw._tcp", 5025}, {"_vxi-11._tcp", 111}}},
      {"everything", {5025, 5024, 80, 111},
       {{"_lxi._tcp", 80}, {"_http._tcp", 80}, {"_scpi-raw._tcp", 5025}, {"_scpi-telnet._tcp", 5024},
        {"_vxi-11._tcp", 111}}},
      {"page_and_telnet_on_ports_of_their_own", {40001, 40002, 8080, 0},
       {{"_lxi._tcp", 8080}, {"_http._tcp", 8080}, {"_scpi-raw._tcp", 40001}, {"_scpi-telnet._tcp", 40002}}},
  };
  for (const Case& c : cases) {
    const std::vector<DnsSdService> services = advertisedServices(c.ports, kIdentity);
    std::vector<std::pair<std::string, uint16_t>> got;
    for (const DnsSdService& s : services) got.emplace_back(s.type, s.port);
    EXPECT_EQ(got, c.services) << c.name;
    for (const DnsSdService& s : services) {
      std::vector<std::string> txt = kTxt;
      // Only the web page's service carries a path, added after the shared entries.
      if (s.type == "_http._tcp") txt.push_back("path=/");
      EXPECT_EQ(s.txt, txt) << c.name << " " << s.type;
    }
  }
}

TEST(Adverts, TheTxtRecordIsIdnsFourFields) {
  // The firmware is taken from the identity itself, so a new version number does not break this
  // test.
  EXPECT_EQ(lxiTxtRecord(wavedeskIdentity("WD-9")),
            (std::vector<std::string>{"txtvers=1", "Manufacturer=wavedesk", "Model=wavedesk-send", "SerialNumber=WD-9",
                                      "FirmwareVersion=" + wavedeskIdentity("WD-9").firmware}));
  EXPECT_EQ(defaultInstanceName(kIdentity), "wavedesk 3F2A9C1B7E40");
}

// The limit counts bytes, not letters: 63 pass and 64 do not. The bad byte strings are a lead byte
// with nothing after it, an overlong form of "/", an encoded surrogate and a byte that UTF-8 never
// uses.
TEST(Adverts, InstanceNamesAreShortUtf8WithoutControls) {
  for (const char* good : {"wavedesk 3F2A9C1B7E40", "Генератор на стенде 3", "a", "bench #2 (left)",
                           "123456789012345678901234567890123456789012345678901234567890123"})
    EXPECT_EQ(instanceNameTrouble(good), "") << good;
  for (const char* bad : {"", "tab\there", "del\x7F", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF",
                          "1234567890123456789012345678901234567890123456789012345678901234"})
    EXPECT_EQ(instanceNameTrouble(bad), "expected a name of 1 to 63 bytes of UTF-8 without control characters")
        << bad;
}

TEST(Adverts, TheNextNameAfterAClashCountsUpWithinTheLimit) {
  EXPECT_EQ(nextInstanceName("wavedesk 3F2A9C1B7E40"), "wavedesk 3F2A9C1B7E40 #2");
  EXPECT_EQ(nextInstanceName("wavedesk 3F2A9C1B7E40 #2"), "wavedesk 3F2A9C1B7E40 #3");
  EXPECT_EQ(nextInstanceName("bench #9"), "bench #10");
  // Only digits after " #" count as a counter; any other ending is part of the name and gets a
  // counter of its own.
  EXPECT_EQ(nextInstanceName("bench #x"), "bench #x #2");
  const std::string longest(63, 'a');
  // The suffix takes 3 of the 63 bytes, so 60 of the name remain.
  EXPECT_EQ(nextInstanceName(longest), std::string(60, 'a') + " #2");
  // A two-byte letter cut in half is left out whole.
  const std::string cyrillic = std::string(59, 'a') + "\xD0\x96\xD0\x96";
  // The name is 59 + 2 + 2 = 63 bytes. Cutting it to 60 would keep the first byte of a letter, so
  // the cut moves back to 59 and the result has 62.
  EXPECT_EQ(nextInstanceName(cyrillic), std::string(59, 'a') + " #2");
  EXPECT_EQ(instanceNameTrouble(nextInstanceName(cyrillic)), "");
}

TEST(Adverts, LoopbackGoesNowhereAnyAddressEverywhereOneAddressToItsInterface) {
  struct Case {
    const char* address;
    AdvertReach reach;
    bool ipv6;
  };
  const Case cases[] = {
      {"127.0.0.1", AdvertReach::Nowhere, false},    {"127.45.6.7", AdvertReach::Nowhere, false},
      {"::1", AdvertReach::Nowhere, true},           {"::ffff:127.0.0.1", AdvertReach::Nowhere, true},
      {"0.0.0.0", AdvertReach::EveryInterface, false}, {"::", AdvertReach::EveryInterface, true},
      {"192.168.1.20", AdvertReach::OneAddress, false}, {"fe80::1", AdvertReach::OneAddress, true},
      {"128.0.0.1", AdvertReach::OneAddress, false},
  };
  for (const Case& c : cases) {
    const AdvertScope scope = advertScopeOf(c.address);
    EXPECT_EQ(scope.reach, c.reach) << c.address;
    EXPECT_EQ(scope.ipv6, c.ipv6) << c.address;
    // The address is kept only when it selects an interface; for the other two reaches it must be
    // empty.
    EXPECT_EQ(scope.address, c.reach == AdvertReach::OneAddress ? c.address : "") << c.address;
  }
}

TEST(Adverts, TheAdvertisedLineNamesTheNameTheHostTheClashAndEachService) {
  const std::vector<DnsSdService> services = advertisedServices({5025, 0, 0, 111}, kIdentity);
  EXPECT_EQ(advertisedLine("wavedesk X", "wavedesk X", "bench.local", services),
            "advertised by DNS-SD as \"wavedesk X\" on bench.local: _scpi-raw._tcp on port 5025, _vxi-11._tcp on "
            "port 111");
  // The clash is mentioned because the name in use differs from the one asked for. An empty host
  // leaves out the "on ..." part.
  EXPECT_EQ(advertisedLine("wavedesk X #2", "wavedesk X", "", {services[0]}),
            "advertised by DNS-SD as \"wavedesk X #2\" (\"wavedesk X\" is taken on the network): _scpi-raw._tcp on "
            "port 5025");
}

}  // namespace
