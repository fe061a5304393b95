#pragma once
// The instrument's one page, HTML with its style and script inside, in the
// browser's language; and the headers every answer of the web server has.
#include <string>
#include <vector>

#include "tools/http/http_response.h"
#include "tools/web/web_texts.h"

// The page, its {{key}} places filled with the language's texts (escaped
// for HTML), {{texts}} with all of them as JSON for the script.
std::string webPageHtml(WebLanguage language);

// The page's Content-Security-Policy: its own style and script by their
// hashes, requests to the instrument itself only, pictures inline only, no
// frames, forms or base.
std::string webPagePolicy();

enum class WebContent { Page, Json, Xml, Text, EventStream };

// Content-Type, the policy (the page's, or nothing at all for the rest),
// nosniff, Cache-Control: no-store; and Vary for the page, whose language
// follows Accept-Language.
std::vector<HttpHeader> webHeaders(WebContent content);
