#pragma once
// The web page's words in English and in Russian, the Russian ones for what
// the panel shows in the panel's own words (ui/texts.h), and the choice
// between the two by the browser's Accept-Language.
#include <string>
#include <vector>

enum class WebLanguage { English, Russian };

// Russian where the Accept-Language field prefers it to English (by its q
// values, then its order: "ru-RU,ru;q=0.9,en;q=0.8"); English otherwise.
WebLanguage webLanguageFor(const std::string& acceptLanguage);

// "en" or "ru", the page's lang attribute.
const char* webLanguageCode(WebLanguage language);

struct WebText {
  const char* key;
  std::string text;  // UTF-8
};

// Every text of the page in that language, in the table's order.
std::vector<WebText> webTexts(WebLanguage language);

// One of them by its key; the key itself for one the table lacks.
std::string webText(WebLanguage language, const std::string& key);
