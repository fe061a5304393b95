// The port's failures in the system's words, as UTF-8 whatever the ANSI code
// page: a Russian system without English messages gives them in Russian, and
// the tools write UTF-8.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "link/win32/system_message.h"

namespace {

TEST(SystemMessage, RussianWordsComeInUtf8WithoutTheLineEnd) {
  // "Доступ запрещён." as Wine words it; the ANSI call gives 1251's bytes.
  EXPECT_EQ(systemMessageIn(ERROR_ACCESS_DENIED, MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)),
            "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB7\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD1\x89\xD1\x91"
            "\xD0\xBD.");
}

TEST(SystemMessage, EnglishWordsWhereAsked) {
  const std::string message = systemMessageIn(ERROR_ACCESS_DENIED, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  EXPECT_NE(message.find("denied."), std::string::npos) << message;
  EXPECT_EQ(message.back(), '.') << message;
}

TEST(SystemMessage, NoneForACodeTheSystemDoesNotKnow) { EXPECT_EQ(systemMessageIn(0x2000ABCDu, 0), ""); }

}  // namespace
