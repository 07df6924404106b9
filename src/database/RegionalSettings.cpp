#include "database/RegionalSettings.h"

namespace {
RegionalSettings &currentSettings()
{
    static RegionalSettings settings = RegionalSettings::fromLocale(QLocale::system());
    return settings;
}

void appendNumber(std::string &out, int value, int width)
{
    char buf[16];
    char *end = buf + sizeof buf;
    char *p = end;
    const bool negative = value < 0;
    unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (end - p < width)
        *--p = '0';
    if (negative)
        *--p = '-';
    out.append(p, size_t(end - p));
}
} // namespace

RegionalSettings::RegionalSettings()
    : m_decimal(QLatin1Char('.')), m_thousand(QLatin1Char(',')), m_timeSeparator(QLatin1Char(':'))
{
    setDecimalSeparator(m_decimal);
    setShortDateFormat(QStringLiteral("d/M/yyyy"));
    setLongTimeFormat(QStringLiteral("H:mm:ss"));
}

RegionalSettings RegionalSettings::fromLocale(const QLocale &locale)
{
    RegionalSettings s;
    s.setDecimalSeparator(locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0));
    const QString group = locale.groupSeparator();
    s.setThousandSeparator(group.isEmpty() ? QLatin1Char(',') : group.at(0));

    // The short date always shows a four-digit year.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    s.setShortDateFormat(date);

    // The long time without its time zone.
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t'));
    time = time.trimmed();
    s.setLongTimeFormat(time);
    for (const QChar c : time) {
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\'')) {
            s.m_timeSeparator = c;
            break;
        }
    }
    return s;
}

const RegionalSettings &RegionalSettings::current()
{
    return currentSettings();
}

void RegionalSettings::setCurrent(const RegionalSettings &settings)
{
    currentSettings() = settings;
}

void RegionalSettings::setDecimalSeparator(QChar c)
{
    m_decimal = c;
    m_decimalUtf8 = QString(c).toStdString();
}

void RegionalSettings::setShortDateFormat(const QString &pattern)
{
    m_shortDate = pattern;
    m_dateTokens = compile(pattern, false);
}

void RegionalSettings::setLongTimeFormat(const QString &pattern)
{
    m_longTime = pattern;
    m_timeTokens = compile(pattern, true);
}

std::vector<RegionalSettings::Token> RegionalSettings::compile(const QString &pattern, bool time)
{
    std::vector<Token> tokens;
    const bool twelveHour = pattern.contains(QLatin1String("AP"), Qt::CaseInsensitive);
    auto literal = [&tokens](const QString &text) {
        if (!tokens.empty() && tokens.back().kind == Token::Literal)
            tokens.back().text += text.toStdString();
        else
            tokens.push_back({Token::Literal, text.toStdString()});
    };
    int i = 0;
    const int n = pattern.size();
    while (i < n) {
        const QChar c = pattern.at(i);
        int run = 1;
        while (i + run < n && pattern.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            int end = pattern.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                end = n;
            literal(pattern.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        Token::Kind kind = Token::Literal;
        int used = run;
        if (!time && c == QLatin1Char('d')) {
            kind = run >= 2 ? Token::Day2 : Token::Day;
            used = run >= 2 ? 2 : 1;
        } else if (!time && c == QLatin1Char('M')) {
            kind = run >= 2 ? Token::Month2 : Token::Month;
            used = run >= 2 ? 2 : 1;
        } else if (!time && c == QLatin1Char('y')) {
            kind = run >= 4 ? Token::Year4 : Token::Year2;
            used = run >= 4 ? 4 : 2;
        } else if (time && (c == QLatin1Char('h') || c == QLatin1Char('H'))) {
            const bool twelve = twelveHour && c == QLatin1Char('h');
            kind =
                run >= 2 ? (twelve ? Token::Hour12_2 : Token::Hour2) : (twelve ? Token::Hour12 : Token::Hour);
            used = run >= 2 ? 2 : 1;
        } else if (time && c == QLatin1Char('m')) {
            kind = run >= 2 ? Token::Minute2 : Token::Minute;
            used = run >= 2 ? 2 : 1;
        } else if (time && c == QLatin1Char('s')) {
            kind = run >= 2 ? Token::Second2 : Token::Second;
            used = run >= 2 ? 2 : 1;
        } else if (time && c == QLatin1Char('z')) {
            kind = Token::Milli;
            used = run;
        } else if (time && (c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < n &&
                   pattern.at(i + 1).toLower() == QLatin1Char('p')) {
            kind = c == QLatin1Char('A') ? Token::AmPmUpper : Token::AmPmLower;
            used = 2;
        }
        if (kind == Token::Literal)
            literal(pattern.mid(i, used));
        else
            tokens.push_back({kind, {}});
        i += used;
    }
    return tokens;
}

void RegionalSettings::append(std::string &out, const std::vector<Token> &tokens, int a, int b, int c, int d)
{
    // a, b, c, d: year, month, day, - for dates; hour, minute, second, millisecond for times
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Day:
            appendNumber(out, c, 1);
            break;
        case Token::Day2:
            appendNumber(out, c, 2);
            break;
        case Token::Month:
            appendNumber(out, b, 1);
            break;
        case Token::Month2:
            appendNumber(out, b, 2);
            break;
        case Token::Year2:
            appendNumber(out, ((a % 100) + 100) % 100, 2);
            break;
        case Token::Year4:
            appendNumber(out, a, 4);
            break;
        case Token::Hour:
            appendNumber(out, a, 1);
            break;
        case Token::Hour2:
            appendNumber(out, a, 2);
            break;
        case Token::Hour12:
            appendNumber(out, a % 12 == 0 ? 12 : a % 12, 1);
            break;
        case Token::Hour12_2:
            appendNumber(out, a % 12 == 0 ? 12 : a % 12, 2);
            break;
        case Token::Minute:
            appendNumber(out, b, 1);
            break;
        case Token::Minute2:
            appendNumber(out, b, 2);
            break;
        case Token::Second:
            appendNumber(out, c, 1);
            break;
        case Token::Second2:
            appendNumber(out, c, 2);
            break;
        case Token::Milli:
            appendNumber(out, d, 3);
            break;
        case Token::AmPmUpper:
            out += a < 12 ? "AM" : "PM";
            break;
        case Token::AmPmLower:
            out += a < 12 ? "am" : "pm";
            break;
        }
    }
}

void RegionalSettings::appendDate(std::string &out, int year, int month, int day) const
{
    append(out, m_dateTokens, year, month, day, 0);
}

void RegionalSettings::appendTime(std::string &out, int hour, int minute, int second, int millisecond) const
{
    append(out, m_timeTokens, hour, minute, second, millisecond);
}
