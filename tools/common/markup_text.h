#pragma once
// Text set into HTML, XML or SVG: the web page, the LXI identification and
// the frequency response's plot.

#include <string>

// `text` with &, <, > and " written as entities: safe as an element's text
// and as an attribute's value in double quotes.
std::string markupEscaped(const std::string& text);
