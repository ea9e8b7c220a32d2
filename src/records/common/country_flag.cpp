#include "common/country_flag.h"

namespace velyn {

QString countryCodeToEmoji(const QString& countryCode) {
    const QString code = countryCode.toUpper();
    if (code.size() != 2)
        return countryCode;
    QString flag;
    for (const QChar c : code) {
        // Letters only: anything else has no regional indicator and would come out as stray symbols.
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return countryCode;
        const char32_t indicator = 0x1F1E6 + (c.unicode() - u'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

} // namespace velyn
