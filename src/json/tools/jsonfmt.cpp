// jsonfmt: UTF-8 JSON on stdin; prints the compact text, or "error <code>: <text>" when the
// input does not parse. Exit code 0 on success, 1 otherwise.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"

int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  JSON::Value value;
  JSON::ParsingBuilder builder(&value);
  JSON::Parser parser(&builder);
  if (!JSON::Parser::ParseText(parser, cmn::Utf8ToWide(input), true)) {
    const int32_t code = parser.GetErrorCode();
    std::printf("error %d: %s\n", static_cast<int>(code), JSON::ParserErrorText(code));
    return 1;
  }
  try {
    const std::string text = value.ToUtf8String();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  } catch (const JSON::Exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  return 0;
}
