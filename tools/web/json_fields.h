#pragma once
// A request's JSON body as the API takes it: one object of plain values,
// each key once. Numbers keep the text they were written with, so that a
// frequency is read from its digits as the command line reads them, never
// through a binary64 and back.
#include <string>
#include <vector>

enum class JsonKind { String, Number, Bool, Null, Nested };

struct JsonField {
  std::string key;
  JsonKind kind;
  std::string text;  // the string, or the number as written
  bool flag;         // a Bool's value
};

// False with `error` ("the body is not JSON: ...", "'on' is given twice")
// for anything but one object; a value that is an object or an array is
// Nested. Read with nlohmann-json's SAX parser.
bool readJsonFields(const std::string& body, std::vector<JsonField>* fields, std::string* error);

// The field's kind as the error texts name it ("a string", "true or false").
const char* jsonKindName(JsonKind kind);
