/*
 * Builds the page by filling the embedded HTML template in one pass, and gives the headers that go
 * with each kind of content. webPageHtml cuts out each place's name and filled() supplies its
 * replacement. The policy in the headers names the style and script by hash, so it holds only
 * while filled() inserts those bytes unchanged.
 */
#include "tools/web/web_page.h"

#include <nlohmann/json.hpp>

#include "tools/common/markup_text.h"
#include "tools/web/page_assets.h"

namespace {

// The texts as a JSON object that may stand inside <script>: no "<" in it,
// so no "</script>" ends it early.
std::string textsJson(const std::vector<WebText>& texts) {
  nlohmann::json object = nlohmann::json::object();
  for (const WebText& t : texts) object[t.key] = t.text;
  std::string out;
  for (char c : object.dump()) out += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return out;
}

std::string filled(const std::string& name, WebLanguage language, const std::vector<WebText>& texts) {
  // These fixed names are tested before the texts, so a text with the key "style" or "script"
  // would not be reached. Escaping or trimming these bytes would break their match with the
  // hashes.
  if (name == "style") return std::string(kPageCss, kPageCssSize);
  if (name == "script") return std::string(kPageScript, kPageScriptSize);
  if (name == "lang") return webLanguageCode(language);
  if (name == "texts") return textsJson(texts);
  for (const WebText& t : texts) {
    if (name == t.key) return markupEscaped(t.text);
  }
  return "{{" + name + "}}";  // the tests find any such place left
}

}  // namespace

std::string webPageHtml(WebLanguage language) {
  const std::vector<WebText> texts = webTexts(language);
  const std::string page(kPageHtml, kPageHtmlSize);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = page.find("{{", at);
    // In "a{{lang}}b" open is 1 and close 7, the name is the 4 characters from 3, and at becomes
    // 9. Inserted text is not searched again, so braces in the style or script stay as they are.
    // An unclosed "{{" ends the loop and goes out with the tail.
    const std::size_t close = open == std::string::npos ? open : page.find("}}", open);
    if (close == std::string::npos) break;
    out += page.substr(at, open - at);
    out += filled(page.substr(open + 2, close - open - 2), language, texts);
    at = close + 2;
  }
  return out + page.substr(at);
}

std::string webPagePolicy() {
  return std::string("default-src 'none'; script-src '") + kPageScriptHash + "'; style-src '" + kPageCssHash +
         "'; connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::vector<HttpHeader> webHeaders(WebContent content) {
  const char* type = "text/plain; charset=utf-8";
  switch (content) {
    case WebContent::Page: type = "text/html; charset=utf-8"; break;
    case WebContent::Json: type = "application/json"; break;
    case WebContent::Xml: type = "text/xml; charset=utf-8"; break;
    case WebContent::EventStream: type = "text/event-stream"; break;
    case WebContent::Text: break;
  }
  std::vector<HttpHeader> headers = {
      {"Content-Type", type},
      {"Content-Security-Policy",
       content == WebContent::Page ? webPagePolicy() : std::string("default-src 'none'; frame-ancestors 'none'")},
      {"X-Content-Type-Options", "nosniff"},
      {"Cache-Control", "no-store"},
  };
  if (content == WebContent::Page) headers.push_back({"Vary", "Accept-Language"});
  return headers;
}
