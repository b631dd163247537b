#include "util/String.h"

TString<char> GlobalString;
TString<wchar_t> GlobalWideString;
