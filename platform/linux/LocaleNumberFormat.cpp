// SPDX-License-Identifier: MIT
#include "platform/linux/LocaleNumberFormat.h"

#include <langinfo.h>
#include <locale.h>

namespace vellmark::linux_backend {

// Reads the separators through a locale object of its own, so the program's global locale stays
// unchanged.
NumberFormat ReadUserNumberFormat() {
    locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        locale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // Even "C" can fail when memory runs out; its separators are then given literally.
    if (locale == static_cast<locale_t>(0))
        return NumberFormat{"", "."};
    NumberFormat format;
    const char* thousands = ::nl_langinfo_l(THOUSEP, locale);
    const char* radix = ::nl_langinfo_l(RADIXCHAR, locale);
    format.grouping = thousands != nullptr ? thousands : "";
    // An empty radix becomes a point, while an empty thousands separator stays empty.
    format.decimal = radix != nullptr && *radix != '\0' ? radix : ".";
    ::freelocale(locale);
    return format;
}

} // namespace vellmark::linux_backend
