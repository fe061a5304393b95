#pragma once
// Who may ask: the Host a request names must be this instrument's (so that
// a name rebound to its address in a browser's DNS finds nothing), and an
// Origin, where one is sent, must be the page's own (so that another site's
// page cannot set the generator from a user's browser).
#include <string>
#include <vector>

// The host of a Host field, lower case, without its port and brackets
// ("[::1]:8080" gives "::1"), and its port (0 when none is given). False
// for a field that is no host ("", "a b", "x:port", "[::1").
bool splitHttpHost(const std::string& field, std::string* host, int* port);

// Whether the Host field names one of `names` (host names or addresses as
// text, any case; a host name's trailing dot ignored).
bool httpHostIsOurs(const std::string& field, const std::vector<std::string>& names);

// Whether `origin` is "http://" and the Host field's host and port, a
// missing port being 80 ("http://Bench:80" for "bench"). "null", another
// scheme, host or port, a path: false.
bool httpOriginIsHosts(const std::string& origin, const std::string& hostField);

// Whether a Content-Type is application/json (any case, parameters allowed:
// "application/json; charset=utf-8").
bool httpIsJson(const std::string& contentType);
