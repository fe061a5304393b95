/*
 * Holds the page's words as one constant table of key, English and Russian, and picks the language
 * from the browser's Accept-Language field. webLanguageFor cuts the field at its commas and weighs
 * each part with primaryTag and qualityOf; its result then selects the column that webTexts copies
 * out. The Russian column mixes two encodings, and webTexts brings both to UTF-8, so callers
 * should take texts from it or from webText and not from the rows.
 */
#include "tools/web/web_texts.h"

#include "tools/web/cp1251_text.h"
#include "ui/texts.h"

namespace {

// The flag must match the encoding of the Russian text: UTF-8 literals carry false, the TEXT_
// macros of ui/texts.h carry true. A wrong flag would garble the text, since nothing checks it.
struct TextRow {
  const char* key;
  const char* english;
  const char* russian;
  bool panels;  // russian is the panel's own text, in Windows-1251
};

// The page's words. A key the page names ({{key}} in index.html, texts.key in
// page.js) must be here: the tests look for every one.
const TextRow kTexts[] = {
    {"title", "wavedesk: the generator", "wavedesk: генератор", false},
    {"generator1", "Generator 1", TEXT_GENERATOR_1, true},
    {"generator2", "Generator 2", TEXT_GENERATOR_2, true},
    {"frequencyHz", "Frequency, Hz", TEXT_FREQUENCY_HZ, true},
    {"hz", "Hz", "Гц", false},
    {"set", "Set", TEXT_SET, true},
    {"on", "On", TEXT_ON, true},
    {"off", "Off", TEXT_OFF, true},
    {"sine", "Sine", TEXT_SINE, true},
    {"triangle", "Triangle", TEXT_TRIANGLE, true},
    {"ramp", "Sawtooth", TEXT_SAWTOOTH, true},
    {"square", "Square", TEXT_SQUARE, true},
    {"waveform", "Waveform", "Форма сигнала", false},
    {"output", "Output", "Выход", false},
    {"askedFor", "Asked for", "Задано", false},
    {"exactOutput", "Exact output", "Точно на выходе", false},
    {"frameFailed", "The last frame did not go out whole", "Последний кадр ушёл не целиком", false},
    {"frequencyHint", "Hz, or with a unit: 1.5 kHz, 2 MHz, $5DC", "Гц или с единицей: 1.5 kHz, 2 MHz, $5DC", false},
    {"identity", "Instrument", "Прибор", false},
    {"manufacturer", "Manufacturer", "Изготовитель", false},
    {"model", "Model", "Модель", false},
    {"serial", "Serial number", "Серийный номер", false},
    {"version", "Version", "Версия", false},
    {"hostName", "Host name", "Имя компьютера", false},
    {"addresses", "IP addresses", "IP-адреса", false},
    {"macAddresses", "MAC addresses", "MAC-адреса", false},
    {"localName", "LAN name", "Имя в сети", false},
    {"instanceName", "Instance name", "Имя экземпляра", false},
    {"notAdvertised", "not advertised on the LAN", "не объявлен в сети", false},
    {"notTold", "not told by the system", "система не сообщает", false},
    {"resources", "VISA resources", "Ресурсы VISA", false},
    {"copy", "Copy", "Копировать", false},
    {"copyNamed", "Copy {0}", "Копировать {0}", false},
    {"copied", "Copied", "Скопировано", false},
    {"console", "SCPI console", "Консоль SCPI", false},
    {"command", "SCPI command", "Команда SCPI", false},
    {"send", "Send", "Отправить", false},
    {"scpiNote", "Read as SCPI reads it: MHZ and mHz are both megahertz. The channels' fields read mHz as the command line does: not at all.",
     "Читается, как читает SCPI: и MHZ, и mHz — мегагерцы. Поля каналов, как и командная строка, mHz не принимают.", false},
    {"answers", "Answers", "Ответы", false},
    {"errors", "Errors", "Ошибки", false},
    {"nothing", "none", "нет", false},
    {"identify", "Identify", "Опознать", false},
    {"identifyOn", "Identify is on: the server's console says which browser asks. Press again to end it.",
     "Опознание включено: консоль сервера показывает, какой браузер спрашивает. Нажмите ещё раз, чтобы выключить.", false},
    {"live", "Live", "На связи", false},
    {"lost", "No connection to the instrument; trying again", "Нет связи с прибором; повторяю", false},
    {"failed", "The instrument did not answer", "Прибор не ответил", false},
};

// The weight of one part of the field, 1.0 when it names none. Digits are read by hand, so the
// process locale's decimal sign plays no role: "ru;q=0.85" goes 0, then 0 + 8 * 0.1, then 0.8 + 5
// * 0.01. Reading stops at the first other character, and no digits at all give 0.
double qualityOf(const std::string& part) {
  const std::size_t q = part.find(";q=");
  if (q == std::string::npos) return 1.0;
  double value = 0, scale = 1;
  bool fraction = false;
  for (std::size_t i = q + 3; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '.') fraction = true;
    else if (c >= '0' && c <= '9') value = fraction ? value + (c - '0') * (scale /= 10) : value * 10 + (c - '0');
    else break;
  }
  return value;
}

// The language without region or parameters, in lower case: "RU-ru;q=0.9" gives "ru", "*;q=0.5"
// gives "*", an empty part gives "".
std::string primaryTag(const std::string& part) {
  std::string tag;
  for (char c : part) {
    if (c == '-' || c == ';' || c == ' ' || c == '_') break;
    tag += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return tag;
}

}  // namespace

WebLanguage webLanguageFor(const std::string& acceptLanguage) {
  // -1 marks a language not yet named, which keeps it apart from one refused with q=0. Russian
  // needs a weight above 0, so an empty field or "ru;q=0" ends in English, while "ru;q=0.1" alone
  // beats the -1 of English.
  double ru = -1, en = -1;
  int ruAt = 0, enAt = 0, at = 0;
  std::size_t start = 0;
  while (start <= acceptLanguage.size()) {
    std::size_t comma = acceptLanguage.find(',', start);
    if (comma == std::string::npos) comma = acceptLanguage.size();
    std::string part = acceptLanguage.substr(start, comma - start);
    // For a part of blanks only, the search gives npos and the erase empties it, so its tag
    // matches nothing.
    part.erase(0, part.find_first_not_of(" \t"));
    const std::string tag = primaryTag(part);
    const double q = qualityOf(part);
    // The first mention counts; a later one with the same tag does not raise it.
    if (tag == "ru" && ru < 0) {
      ru = q;
      ruAt = at;
    }
    // The wildcard counts as English: "ru;q=0.5,*;q=0.5" is a tie that Russian wins by coming
    // first, and the reverse order gives English.
    if ((tag == "en" || tag == "*") && en < 0) {
      en = q;
      enAt = at;
    }
    ++at;
    // After the last part this is size() + 1, which ends the loop.
    start = comma + 1;
  }
  // Equal values: the one named first.
  return ru > 0 && (ru > en || (ru == en && ruAt < enAt)) ? WebLanguage::Russian : WebLanguage::English;
}

const char* webLanguageCode(WebLanguage language) { return language == WebLanguage::Russian ? "ru" : "en"; }

// The keys are pointers into the constant table and stay valid after the vector is gone; the texts
// are copies.
std::vector<WebText> webTexts(WebLanguage language) {
  std::vector<WebText> texts;
  for (const TextRow& row : kTexts) {
    std::string text = row.english;
    if (language == WebLanguage::Russian) text = row.panels ? cp1251ToUtf8(row.russian) : row.russian;
    texts.push_back(WebText{row.key, text});
  }
  return texts;
}

// Builds the whole list for each lookup and searches it in order, so the first row would win if a
// key stood there twice. To show many texts, call webTexts once.
std::string webText(WebLanguage language, const std::string& key) {
  for (const WebText& t : webTexts(language)) {
    if (key == t.key) return t.text;
  }
  return key;
}
