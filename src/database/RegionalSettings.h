#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <string>
#include <vector>

// Number and date conventions used for field text. Read once from the system at start-up;
// tests and the batch tool inject their own.
class RegionalSettings
{
public:
    RegionalSettings();

    static RegionalSettings fromLocale(const QLocale &locale);
    static const RegionalSettings &current();
    static void setCurrent(const RegionalSettings &settings);

    QChar decimalSeparator() const { return m_decimal; }
    QChar thousandSeparator() const { return m_thousand; }
    QChar timeSeparator() const { return m_timeSeparator; }
    QString shortDateFormat() const { return m_shortDate; }
    QString longTimeFormat() const { return m_longTime; }

    void setDecimalSeparator(QChar c);
    void setThousandSeparator(QChar c) { m_thousand = c; }
    // Patterns use d, dd, M, MM, yy, yyyy and h, hh, H, HH, m, mm, s, ss, zzz, AP, ap; text in
    // single quotes is literal.
    void setShortDateFormat(const QString &pattern);
    void setLongTimeFormat(const QString &pattern);

    // Fast formatting into UTF-8 for the writers.
    void appendDate(std::string &out, int year, int month, int day) const;
    void appendTime(std::string &out, int hour, int minute, int second, int millisecond) const;
    const std::string &decimalUtf8() const { return m_decimalUtf8; }

private:
    struct Token
    {
        enum Kind {
            Literal,
            Day,
            Day2,
            Month,
            Month2,
            Year2,
            Year4,
            Hour,
            Hour2,
            Hour12,
            Hour12_2,
            Minute,
            Minute2,
            Second,
            Second2,
            Milli,
            AmPmUpper,
            AmPmLower
        };
        Kind kind;
        std::string text;
    };
    static std::vector<Token> compile(const QString &pattern, bool time);
    static void append(std::string &out, const std::vector<Token> &tokens, int a, int b, int c, int d);

    QChar m_decimal;
    QChar m_thousand;
    QChar m_timeSeparator;
    QString m_shortDate;
    QString m_longTime;
    std::string m_decimalUtf8;
    std::vector<Token> m_dateTokens;
    std::vector<Token> m_timeTokens;
};
