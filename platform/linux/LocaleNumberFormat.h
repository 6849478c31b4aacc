// SPDX-License-Identifier: MIT
// The separators of the user's LC_NUMERIC locale.
#pragma once

#include "platform/System.h"

namespace vellmark::linux_backend {

// Reads the locale that the environment names (LC_ALL, LC_NUMERIC, LANG);
// one that is missing on the machine gives the C locale's separators.
NumberFormat ReadUserNumberFormat();

} // namespace vellmark::linux_backend
