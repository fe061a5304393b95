/*
 * Flattens a JSON body into a list of key, kind and text without building a document tree. The SAX
 * parser calls FieldReader once per token, and depth tells whether that token stands outside,
 * directly in or below the top object. A callback that returns false stops the parse, leaving its
 * reason in the shared error string. After a failure the list may still hold the fields read
 * before the fault, so callers go by the returned bool.
 */
#include "tools/web/json_fields.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Keeps the top object's values; anything deeper is only counted through.
struct FieldReader {
  std::vector<JsonField>* fields = nullptr;
  std::string* error = nullptr;
  int depth = 0;
  bool sawObject = false;
  std::string currentKey;

  bool value(JsonKind kind, const std::string& text, bool flag) {
    if (depth == 0) return notObject();
    // In {"a": {"b": 1}} the key a is stored as Nested at depth 1, and b, met at depth 2, is
    // accepted but not stored.
    if (depth > 1) return true;
    for (const JsonField& f : *fields) {
      if (f.key == currentKey) {
        *error = "'" + currentKey + "' is given twice";
        return false;
      }
    }
    fields->push_back(JsonField{currentKey, kind, text, flag});
    return true;
  }
  bool notObject() {
    *error = "the body is not a JSON object ({\"key\": value, ...})";
    return false;
  }
  bool open() {
    if (depth == 0 && sawObject) return notObject();
    // The field must be recorded before depth grows: at depth 2 value() would skip it, and its
    // duplicate check too.
    if (depth == 1 && !value(JsonKind::Nested, "", false)) return false;
    ++depth;
    return true;
  }

  bool null() { return value(JsonKind::Null, "null", false); }
  bool boolean(bool b) { return value(JsonKind::Bool, b ? "true" : "false", b); }
  bool number_integer(json::number_integer_t n) { return value(JsonKind::Number, std::to_string(n), false); }
  bool number_unsigned(json::number_unsigned_t n) { return value(JsonKind::Number, std::to_string(n), false); }
  // The converted double is ignored and the token's text kept, so 1.50 stays "1.50". Integers too
  // long for 64 bits also arrive here, with their digits intact.
  bool number_float(json::number_float_t, const json::string_t& text) { return value(JsonKind::Number, text, false); }
  bool string(json::string_t& s) { return value(JsonKind::String, s, false); }
  bool binary(json::binary_t&) { return value(JsonKind::Nested, "", false); }
  bool start_object(std::size_t) {
    if (depth == 0) {
      sawObject = true;
      ++depth;
      return true;
    }
    return open();
  }
  bool key(json::string_t& k) {
    // Deeper keys are passed over, so they can't replace the top key.
    if (depth == 1) currentKey = k;
    return true;
  }
  bool end_object() {
    --depth;
    return true;
  }
  bool start_array(std::size_t) { return depth == 0 ? notObject() : open(); }
  bool end_array() {
    --depth;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    if (e.id == 406) {  // a number past binary64
      *error = "the number " + token + " is too large for any number here (binary64 ends near 1.8e308)";
      return false;
    }
    *error = "the body is not JSON (it breaks off or goes wrong at byte " + std::to_string(position) + ")";
    return false;
  }
};

}  // namespace

bool readJsonFields(const std::string& body, std::vector<JsonField>* fields, std::string* error) {
  fields->clear();
  error->clear();
  FieldReader reader;
  reader.fields = fields;
  reader.error = error;
  const bool read = json::sax_parse(body, &reader);
  if (!read && error->empty()) *error = "the body is not JSON";
  return read && reader.sawObject;
}

const char* jsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::String: return "a string";
    case JsonKind::Number: return "a number";
    case JsonKind::Bool: return "true or false";
    case JsonKind::Null: return "null";
    case JsonKind::Nested: break;
  }
  return "an object or array";
}
