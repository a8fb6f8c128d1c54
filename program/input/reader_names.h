// The words a person gives the reader's settings in (--encoding utf-8,
// --date-order dmy, --decimal ,), from the command line or from Python.
#pragma once

#include <string>

#include "program/input/bar_time.h"
#include "program/input/text_encoding.h"

namespace wvad {

// Each raises UsageError naming `option` ("--encoding", "encoding=") and the
// words it takes.
TextEncoding EncodingNamed(const std::string& name, const std::string& option);
DateOrder DateOrderNamed(const std::string& name, const std::string& option);
char DecimalNamed(const std::string& name, const std::string& option);

}  // namespace wvad
