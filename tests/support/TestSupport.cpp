#include "TestSupport.h"

namespace TestSupport {
RegionalSettings czech()
{
    RegionalSettings s;
    s.setDecimalSeparator(QLatin1Char(','));
    s.setThousandSeparator(QChar(0x00A0));
    s.setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    s.setLongTimeFormat(QStringLiteral("H:mm:ss"));
    return s;
}

RegionalSettings english()
{
    RegionalSettings s;
    s.setDecimalSeparator(QLatin1Char('.'));
    s.setThousandSeparator(QLatin1Char(','));
    s.setShortDateFormat(QStringLiteral("M/d/yyyy"));
    s.setLongTimeFormat(QStringLiteral("h:mm:ss AP"));
    return s;
}
} // namespace TestSupport
