#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <vector>

// Number and date conventions used for field text. Read once from the system at start-up;
// tests and the batch tool inject their own.
class RegionalSettings
{
public:
    RegionalSettings();

    // The locale's conventions. Where the locale gives no numeric short date (the C locale of
    // servers, containers and cron), dates are yyyy-MM-dd and times HH:mm:ss.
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
    // Qt's pattern letters: d, dd, ddd, dddd (day names), M, MM, MMM, MMMM (month names), yy, yyyy;
    // h, hh, H, HH, m, mm, s, ss, z, zzz (fractions), AP or A, ap or a; t (the time zone) is left
    // out. Text in single quotes is literal, two single quotes are one.
    void setShortDateFormat(const QString &pattern);
    void setLongTimeFormat(const QString &pattern);
    // The month and day names and the AM/PM texts; those of the C locale until set.
    void setNames(const QLocale &locale);

    // Fast formatting into UTF-8 for the writers. Fractions are ten-thousandths of a second; a
    // time pattern without z shows them after the seconds, and only when they are not zero.
    void appendDate(std::string &out, int year, int month, int day) const;
    void appendTime(std::string &out, int hour, int minute, int second, int fractions) const;
    const std::string &decimalUtf8() const { return m_decimalUtf8; }
    // Patterns of numbers and literal text only (no names, no AM/PM), the usual numeric ones: their
    // text written straight into a buffer with at least maxNumericBytes() free, the same bytes as
    // appendDate and appendTime give. For writers of millions of values.
    bool numericDates() const { return m_numericDates; }
    bool numericTimes() const { return m_numericTimes; }
    size_t maxNumericBytes() const { return m_maxNumericBytes; }
    char *putDate(char *p, int year, int month, int day) const;
    char *putTime(char *p, int hour, int minute, int second, int fractions) const;

    // Text as a user types it or a file holds it: ISO yyyy-mm-dd, or day, month and year in the
    // order of the short date format (a month by its name too), a two-digit year within 50 years
    // of this one. Blanks and punctuation separate them; a surplus number or any word but a month
    // or day name or the pattern's own text (such as "г.") makes the text no date: false.
    bool parseDate(QStringView text, int &year, int &month, int &day) const;
    // Hours, minutes, optional seconds and ten-thousandths of a second, optional AM/PM text;
    // further digits of the fraction must be zeros.
    bool parseTime(QStringView text, int &hour, int &minute, int &second, int &fractions) const;
    // The century of a two-digit year: the year within 50 years of currentYear, as the platforms do.
    static int expandTwoDigitYear(int twoDigits, int currentYear);

private:
    struct Token
    {
        enum Kind {
            Literal,
            Day,
            Day2,
            DayName,
            DayNameLong,
            Month,
            Month2,
            MonthName,
            MonthNameLong,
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
            Fraction,  // z: as many digits as needed, after a separator the pattern gives
            Fraction3, // zzz: three digits, a fourth when it is not zero
            ImpliedFraction,
            AmPmUpper,
            AmPmLower
        };
        Kind kind;
        std::string text;
    };
    static std::vector<Token> compile(const QString &pattern, bool time);
    void appendTokens(std::string &out, const std::vector<Token> &tokens, int a, int b, int c, int d) const;
    static char *putTokens(char *p, const std::vector<Token> &tokens, int a, int b, int c, int d);
    // Whether the tokens are numbers and literal text only; adds the most bytes they write to bytes.
    static bool isNumeric(const std::vector<Token> &tokens, size_t &bytes);
    void updateNumeric();
    // Words of the pattern's literal text, which a parsed text may repeat.
    static bool isLiteralWord(const std::vector<Token> &tokens, const QString &word);

    QChar m_decimal;
    QChar m_thousand;
    QChar m_timeSeparator;
    QString m_shortDate;
    QString m_longTime;
    std::string m_decimalUtf8;
    std::vector<Token> m_dateTokens;
    std::vector<Token> m_timeTokens;
    bool m_dayNamesShown = false;
    bool m_numericDates = false;
    bool m_numericTimes = false;
    size_t m_maxNumericBytes = 0;
    std::vector<std::string> m_monthNames; // 12 short, then 12 long
    std::vector<std::string> m_dayNames;   // 7 short, then 7 long, from Monday
    std::vector<std::string> m_amPm;       // AM, PM, am, pm
    // The words parsing knows, in lower case without a closing point, the C locale's ones too.
    QStringList m_monthWords; // 12 by 12
    QStringList m_dayWords;
    QStringList m_amWords;
    QStringList m_pmWords;
};
