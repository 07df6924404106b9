/*
 * Formats and parses dates and times by the locale: each pattern is compiled into tokens once, and
 * the tokens then drive both writing and reading text. fromLocale derives the settings from a
 * QLocale, falling back to ISO dates when the short date is unusable, and one shared instance is
 * kept behind current() and setCurrent(). appendDate and appendTime write any pattern into a
 * std::string, while putDate and putTime write only all-numeric patterns into a raw buffer sized
 * by m_maxNumericBytes. parseDate and parseTime split the input into runs of digits, letters and
 * other characters, and accept month, day and AM/PM words in the locale's language or in English.
 */
#include "database/RegionalSettings.h"

#include "database/DigitText.h"

#include <cstring>

#include <QDate>

namespace {
// Shared by current() and setCurrent(); built from the system locale on the first call to either,
// and replaced as a whole by setCurrent().
RegionalSettings &currentSettings()
{
    static RegionalSettings settings = RegionalSettings::fromLocale(QLocale::system());
    return settings;
}

// Four digits of ten-thousandths without the zeros at the end; "0" for none.
void appendFractionDigits(std::string &out, int fractions)
{
    char digits[4] = {char('0' + fractions / 1000), char('0' + fractions / 100 % 10),
                      char('0' + fractions / 10 % 10), char('0' + fractions % 10)};
    // Expects 0 to 9999: 1200 gives the digits 1,2,0,0 and is cut to "12"; 50 gives "005".
    int n = 4;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    out.append(digits, size_t(n));
}

// Same digits as appendFractionDigits, written to a raw buffer that must have room for four bytes;
// returns the position just past them.
char *putFractionDigits(char *p, int fractions)
{
    const char digits[4] = {char('0' + fractions / 1000), char('0' + fractions / 100 % 10),
                            char('0' + fractions / 10 % 10), char('0' + fractions % 10)};
    int n = 4;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    std::memcpy(p, digits, size_t(n));
    return p + n;
}

// Lowercase without trailing dots, so "Jan." and "jan" compare equal when month, day and AM/PM
// words are matched.
QString word(const QString &text)
{
    QString w = text.toLower();
    while (w.endsWith(QLatin1Char('.')))
        w.chop(1);
    return w;
}

// The pattern without its time zone ("t" outside quotes) and what would stay around it.
QString withoutTimeZone(const QString &pattern)
{
    QString out;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // Removing the t leaves an empty "()" in a pattern such as "HH:mm:ss (t)", and simplified()
    // then folds the blanks left behind, so "h:mm:ss AP t" becomes "h:mm:ss AP".
    out.remove(QLatin1String("()"));
    return out.simplified();
}

// Runs of digits, of letters and of anything else.
struct Piece
{
    enum Kind { Number, Word, Other };
    Kind kind;
    QStringView text;
};

// Marks count as letters, so accented words stay in one piece. The pieces are views into text, so
// the caller must keep text alive while they are used. Example: "12.03.2024" gives Number "12",
// Other ".", Number "03", Other ".", Number "2024".
std::vector<Piece> piecesOf(QStringView text)
{
    const auto kindOf = [](QChar c) {
        if (c.isDigit())
            return Piece::Number;
        if (c.isLetter() || c.isMark())
            return Piece::Word;
        return Piece::Other;
    };
    std::vector<Piece> pieces;
    qsizetype i = 0;
    while (i < text.size()) {
        const Piece::Kind kind = kindOf(text.at(i));
        qsizetype j = i + 1;
        while (j < text.size() && kindOf(text.at(j)) == kind)
            ++j;
        pieces.push_back({kind, text.mid(i, j - i)});
        i = j;
    }
    return pieces;
}

// The value of a run of digits, -1 when it has more than nine.
int numberOf(QStringView digits)
{
    // Nine digits always fit in an int. An empty run gives 0.
    if (digits.size() > 9)
        return -1;
    int n = 0;
    for (const QChar c : digits)
        n = n * 10 + c.digitValue();
    return n;
}

// True for empty text as well.
bool isBlankOrPunctuation(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && !c.isPunct())
            return false;
    }
    return true;
}
} // namespace

// The fallback settings: "." decimal, "," thousands, ":" time separator, English names, and the
// "d/M/yyyy" and "H:mm:ss" patterns. setDecimalSeparator is called so that the UTF-8 copy is
// filled too.
RegionalSettings::RegionalSettings()
    : m_decimal(QLatin1Char('.')), m_thousand(QLatin1Char(',')), m_timeSeparator(QLatin1Char(':'))
{
    setDecimalSeparator(m_decimal);
    setNames(QLocale::c());
    setShortDateFormat(QStringLiteral("d/M/yyyy"));
    setLongTimeFormat(QStringLiteral("H:mm:ss"));
}

RegionalSettings RegionalSettings::fromLocale(const QLocale &locale)
{
    RegionalSettings s;
    s.setNames(locale);
    // Only the first character of a multi-character separator is kept; an empty one falls back to
    // the default.
    s.setDecimalSeparator(locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0));
    const QString group = locale.groupSeparator();
    s.setThousandSeparator(group.isEmpty() ? QLatin1Char(',') : group.at(0));

    const bool c = locale.language() == QLocale::C;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    bool day = false, month = false, year = false, names = false;
    // Compiling the pattern shows which parts it has. A pattern with day or month names, or one
    // lacking a day, month or year, is replaced by ISO; a two-digit year such as "dd/MM/yy"
    // becomes "dd/MM/yyyy".
    for (const Token &t : compile(date, false)) {
        day = day || t.kind == Token::Day || t.kind == Token::Day2;
        month = month || t.kind == Token::Month || t.kind == Token::Month2;
        year = year || t.kind == Token::Year2 || t.kind == Token::Year4;
        names = names || t.kind == Token::DayName || t.kind == Token::DayNameLong ||
                t.kind == Token::MonthName || t.kind == Token::MonthNameLong;
    }
    if (c || names || !day || !month || !year) {
        // No usable numeric short date: ISO, which every reader and the engine take as it is.
        date = QStringLiteral("yyyy-MM-dd");
    } else if (!date.contains(QLatin1String("yyyy"))) {
        // The short date always shows a four-digit year.
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    s.setShortDateFormat(date);

    // The long time without its time zone.
    const QString time =
        c ? QStringLiteral("HH:mm:ss") : withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    s.setLongTimeFormat(time);
    // The time separator is the first character outside quotes that is neither a letter nor a
    // blank: ':' for "h:mm:ss AP", '.' for "HH.mm.ss". When none is found, the default ':' stays.
    bool quoted = false;
    for (const QChar ch : time) {
        if (ch == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !ch.isLetter() && !ch.isSpace()) {
            s.m_timeSeparator = ch;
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
    // A UTF-8 copy for writing into std::string output.
    m_decimalUtf8 = QString(c).toStdString();
}

void RegionalSettings::setShortDateFormat(const QString &pattern)
{
    m_shortDate = pattern;
    m_dateTokens = compile(pattern, false);
    // Lets appendDate skip working out the weekday when no day name is shown.
    m_dayNamesShown = false;
    for (const Token &t : m_dateTokens)
        m_dayNamesShown = m_dayNamesShown || t.kind == Token::DayName || t.kind == Token::DayNameLong;
    // Every change of either pattern recomputes the numeric flags and the buffer size.
    updateNumeric();
}

void RegionalSettings::setLongTimeFormat(const QString &pattern)
{
    m_longTime = pattern;
    m_timeTokens = compile(pattern, true);
    updateNumeric();
}

// True when every token can be written by putTokens. It adds to bytes an upper bound on the text
// each token can produce.
bool RegionalSettings::isNumeric(const std::vector<Token> &tokens, size_t &bytes)
{
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Token::Literal:
            bytes += t.text.size();
            break;
        case Token::Day:
        case Token::Day2:
        case Token::Month:
        case Token::Month2:
        case Token::Year2:
        case Token::Year4:
        case Token::Hour:
        case Token::Hour2:
        case Token::Hour12:
        case Token::Hour12_2:
        case Token::Minute:
        case Token::Minute2:
        case Token::Second:
        case Token::Second2:
        case Token::Fraction:
        case Token::Fraction3:
        case Token::ImpliedFraction:
            // Twelve bytes hold any int with its sign, which is more than any padding below adds.
            bytes += 12;
            break;
        default:
            // A name or AM/PM token: the text depends on the locale, so the pattern is not numeric
            // and bytes is left partial.
            return false;
        }
    }
    return true;
}

void RegionalSettings::updateNumeric()
{
    // For "yyyy-MM-dd" the date needs 12+1+12+1+12 = 38 bytes. The total adds one blank and the
    // time, to cover a date and time written together.
    size_t date = 0, time = 0;
    m_numericDates = isNumeric(m_dateTokens, date);
    m_numericTimes = isNumeric(m_timeTokens, time);
    // A date and time value: the date, a blank and the time.
    m_maxNumericBytes = date + 1 + time;
}

// Writes without bounds checks, so the caller must provide m_maxNumericBytes of room. Only
// meaningful for patterns where isNumeric holds.
char *RegionalSettings::putTokens(char *p, const std::vector<Token> &tokens, int a, int b, int c, int d)
{
    // As appendTokens, for the numeric tokens alone.
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Token::Literal:
            std::memcpy(p, t.text.data(), t.text.size());
            p += t.text.size();
            break;
        case Token::Day:
        case Token::Second:
            p = putPadded(p, c, 1);
            break;
        case Token::Day2:
        case Token::Second2:
            p = putPadded(p, c, 2);
            break;
        case Token::Month:
        case Token::Minute:
            p = putPadded(p, b, 1);
            break;
        case Token::Month2:
        case Token::Minute2:
            p = putPadded(p, b, 2);
            break;
        case Token::Year2:
            // The double modulo keeps negative years in 0..99: -5 gives 95.
            p = putPadded(p, ((a % 100) + 100) % 100, 2);
            break;
        case Token::Year4:
            p = putPadded(p, a, 4);
            break;
        case Token::Hour:
            p = putPadded(p, a, 1);
            break;
        case Token::Hour2:
            p = putPadded(p, a, 2);
            break;
        case Token::Hour12:
            // Hour 0 shows as 12 and 13 as 1.
            p = putPadded(p, a % 12 == 0 ? 12 : a % 12, 1);
            break;
        case Token::Hour12_2:
            p = putPadded(p, a % 12 == 0 ? 12 : a % 12, 2);
            break;
        case Token::Fraction:
            p = putFractionDigits(p, d);
            break;
        case Token::Fraction3:
            // The first three digits always, and the fourth only when it is not zero: 1234 gives
            // "1234", 1230 gives "123".
            p = putPadded(p, d / 10, 3);
            if (d % 10 != 0)
                *p++ = char('0' + d % 10);
            break;
        case Token::ImpliedFraction:
            // Writes nothing for whole seconds; otherwise a '.' and the trimmed digits, so 5000
            // gives ".5".
            if (d != 0) {
                *p++ = '.';
                p = putFractionDigits(p, d);
            }
            break;
        // Name and AM/PM tokens write nothing here.
        default:
            break;
        }
    }
    return p;
}

char *RegionalSettings::putDate(char *p, int year, int month, int day) const
{
    // The last argument is unused for dates because numeric date tokens need no weekday.
    return putTokens(p, m_dateTokens, year, month, day, 0);
}

char *RegionalSettings::putTime(char *p, int hour, int minute, int second, int fractions) const
{
    return putTokens(p, m_timeTokens, hour, minute, second, fractions);
}

// Month names hold 24 entries, 12 short then 12 long; day names hold 14, 7 short then 7 long,
// starting from Monday (QLocale counts day 1 as Monday). appendTokens indexes them in this layout.
void RegionalSettings::setNames(const QLocale &locale)
{
    m_monthNames.clear();
    m_dayNames.clear();
    m_monthWords.clear();
    m_dayWords.clear();
    const QLocale c = QLocale::c();
    for (const QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        for (int m = 1; m <= 12; ++m)
            m_monthNames.push_back(locale.monthName(m, format).toStdString());
        for (int d = 1; d <= 7; ++d)
            m_dayNames.push_back(locale.dayName(d, format).toStdString());
    }
    // The words for parsing hold the locale's names followed by English ones, 48 month words in
    // all. Since every block is 12 long, index % 12 + 1 is the month: English long "march" at 36+2
    // = 38 gives 3.
    for (const QLocale *l : {&locale, &c}) {
        for (const QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
            for (int m = 1; m <= 12; ++m)
                m_monthWords << word(l->monthName(m, format));
            for (int d = 1; d <= 7; ++d)
                m_dayWords << word(l->dayName(d, format));
        }
    }
    // An empty AM or PM text in the locale falls back to English. m_amPm holds the uppercase
    // forms, then the lowercase ones.
    const QString am = locale.amText().isEmpty() ? c.amText() : locale.amText();
    const QString pm = locale.pmText().isEmpty() ? c.pmText() : locale.pmText();
    m_amPm = {am.toUpper().toStdString(), pm.toUpper().toStdString(), am.toLower().toStdString(),
              pm.toLower().toStdString()};
    // English AM and PM are always accepted when parsing, beside the locale's words.
    m_amWords = QStringList{word(am), word(c.amText())};
    m_pmWords = QStringList{word(pm), word(c.pmText())};
}

// Turns a pattern into tokens. Letters for parts of a date are read only when time is false, and
// letters for parts of a time only when time is true; every other character stays literal text.
std::vector<RegionalSettings::Token> RegionalSettings::compile(const QString &pattern, bool time)
{
    std::vector<Token> tokens;
    // Adjacent literals are merged into one token.
    auto literal = [&tokens](const QString &text) {
        if (text.isEmpty())
            return;
        if (!tokens.empty() && tokens.back().kind == Token::Literal)
            tokens.back().text += text.toStdString();
        else
            tokens.push_back({Token::Literal, text.toStdString()});
    };
    std::vector<size_t> hours; // the h tokens, which count to twelve when the pattern shows AM/PM
    bool amPm = false;
    int i = 0;
    const int n = pattern.size();
    while (i < n) {
        const QChar c = pattern.at(i);
        int run = 1;
        while (i + run < n && pattern.at(i + run) == c)
            ++run;
        // Quoted text is literal, and '' inside quotes is one quote. An unclosed quote takes the
        // rest of the pattern and ends the loop.
        if (c == QLatin1Char('\'')) {
            QString text;
            int j = i + 1;
            while (j < n) {
                if (pattern.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && pattern.at(j + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += pattern.at(j++);
            }
            // '' outside a quotation is one quote.
            literal(j == i + 1 && j < n ? QStringLiteral("'") : text);
            i = j + 1;
            continue;
        }
        Token::Kind kind = Token::Literal;
        int used = run;
        const char l = c.toLatin1();
        if (!time && l == 'd') {
            const Token::Kind kinds[] = {Token::Day, Token::Day2, Token::DayName, Token::DayNameLong};
            // d and M map runs of 1 to 4 to number, two digits, short name and long name. A longer
            // run is cut at 4, so "ddddd" gives a long name followed by a one-digit day.
            used = qMin(run, 4);
            kind = kinds[used - 1];
        } else if (!time && l == 'M') {
            const Token::Kind kinds[] = {Token::Month, Token::Month2, Token::MonthName, Token::MonthNameLong};
            used = qMin(run, 4);
            kind = kinds[used - 1];
        } else if (!time && l == 'y' && run >= 2) {
            // A single y stays literal text. "yyy" gives a two-digit year followed by a literal
            // "y".
            kind = run >= 4 ? Token::Year4 : Token::Year2;
            used = run >= 4 ? 4 : 2;
        } else if (time && (l == 'h' || l == 'H')) {
            kind = run >= 2 ? Token::Hour2 : Token::Hour;
            used = qMin(run, 2);
            // Remembers where the h hours are, so they can become 12-hour once the whole pattern
            // has been seen.
            if (l == 'h')
                hours.push_back(tokens.size());
        } else if (time && l == 'm') {
            kind = run >= 2 ? Token::Minute2 : Token::Minute;
            used = qMin(run, 2);
        } else if (time && l == 's') {
            kind = run >= 2 ? Token::Second2 : Token::Second;
            used = qMin(run, 2);
        } else if (time && l == 'z') {
            // z and zz both give Fraction; three or more z give Fraction3, which uses up three of
            // them.
            kind = run >= 3 ? Token::Fraction3 : Token::Fraction;
            used = run >= 3 ? 3 : run;
        } else if (time && (l == 'A' || l == 'a')) {
            kind = l == 'A' ? Token::AmPmUpper : Token::AmPmLower;
            // "AP" or "ap" is taken as one marker; a lone A or a is taken as well.
            used = i + 1 < n && pattern.at(i + 1).toLower() == QLatin1Char('p') ? 2 : 1;
            amPm = true;
        } else if (time && l == 't') {
            // Every t in the run is dropped, along with the time zone it stands for.
            i += run; // a time of day has no zone
            continue;
        }
        if (kind == Token::Literal)
            literal(pattern.mid(i, used));
        else
            tokens.push_back({kind, {}});
        i += used;
    }
    // An h becomes 12-hour only when the pattern shows AM/PM; without it, "h:mm" stays a 24-hour
    // clock.
    if (amPm) {
        for (const size_t h : hours)
            tokens[h].kind = tokens[h].kind == Token::Hour2 ? Token::Hour12_2 : Token::Hour12;
    }
    if (time) {
        // Fractions the pattern does not place follow the seconds, so no time loses them.
        size_t after = 0;
        // "HH:mm:ss" becomes hours, ":", minutes, ":", seconds and an implied fraction placed
        // after the last seconds token. A pattern without seconds, such as "HH:mm", gets no
        // fraction and so shows none.
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].kind == Token::Fraction || tokens[k].kind == Token::Fraction3)
                return tokens;
            if (tokens[k].kind == Token::Second || tokens[k].kind == Token::Second2)
                after = k + 1;
        }
        if (after > 0)
            tokens.insert(tokens.begin() + std::ptrdiff_t(after), Token{Token::ImpliedFraction, {}});
    }
    return tokens;
}

void RegionalSettings::appendTokens(std::string &out, const std::vector<Token> &tokens, int a, int b, int c,
                                    int d) const
{
    // a, b, c, d: year, month, day, weekday from Monday = 0 for dates; hour, minute, second,
    // ten-thousandths for times
    for (const Token &t : tokens) {
        // Name tokens index the tables directly, so month must be 1..12 and weekday 0..6 whenever
        // names are shown.
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Day:
        case Token::Second:
            appendPadded(out, c, 1);
            break;
        case Token::Day2:
        case Token::Second2:
            appendPadded(out, c, 2);
            break;
        case Token::DayName:
            out += m_dayNames[size_t(d)];
            break;
        case Token::DayNameLong:
            out += m_dayNames[size_t(7 + d)];
            break;
        case Token::Month:
        case Token::Minute:
            appendPadded(out, b, 1);
            break;
        case Token::Month2:
        case Token::Minute2:
            appendPadded(out, b, 2);
            break;
        case Token::MonthName:
            out += m_monthNames[size_t(b - 1)];
            break;
        case Token::MonthNameLong:
            out += m_monthNames[size_t(12 + b - 1)];
            break;
        case Token::Year2:
            appendPadded(out, ((a % 100) + 100) % 100, 2);
            break;
        case Token::Year4:
            appendPadded(out, a, 4);
            break;
        case Token::Hour:
            appendPadded(out, a, 1);
            break;
        case Token::Hour2:
            appendPadded(out, a, 2);
            break;
        case Token::Hour12:
            appendPadded(out, a % 12 == 0 ? 12 : a % 12, 1);
            break;
        case Token::Hour12_2:
            appendPadded(out, a % 12 == 0 ? 12 : a % 12, 2);
            break;
        case Token::Fraction:
            appendFractionDigits(out, d);
            break;
        case Token::Fraction3:
            appendPadded(out, d / 10, 3);
            if (d % 10 != 0)
                out += char('0' + d % 10);
            break;
        case Token::ImpliedFraction:
            if (d != 0) {
                out += '.';
                appendFractionDigits(out, d);
            }
            break;
        case Token::AmPmUpper:
            // Hours 0 to 11 are AM; 12 and later are PM.
            out += m_amPm[a < 12 ? 0 : 1];
            break;
        case Token::AmPmLower:
            out += m_amPm[a < 12 ? 2 : 3];
            break;
        }
    }
}

void RegionalSettings::appendDate(std::string &out, int year, int month, int day) const
{
    // Only day names need the weekday: 1 January 2001 was a Monday.
    int weekday = 0;
    // The double modulo keeps earlier dates in range: 31 December 2000 is day -1, which gives 6,
    // Sunday.
    if (m_dayNamesShown) {
        const qint64 days = QDate(year, month, day).toJulianDay() - QDate(2001, 1, 1).toJulianDay();
        weekday = int(((days % 7) + 7) % 7);
    }
    appendTokens(out, m_dateTokens, year, month, day, weekday);
}

void RegionalSettings::appendTime(std::string &out, int hour, int minute, int second, int fractions) const
{
    appendTokens(out, m_timeTokens, hour, minute, second, fractions);
}

// Lets parsing accept words that the pattern itself shows as literal text, such as a quoted word
// between the day and the month.
bool RegionalSettings::isLiteralWord(const std::vector<Token> &tokens, const QString &w)
{
    for (const Token &t : tokens) {
        if (t.kind != Token::Literal)
            continue;
        // The pieces are views into the text: it must outlive them.
        const QString text = QString::fromStdString(t.text);
        for (const Piece &p : piecesOf(text)) {
            if (p.kind == Piece::Word && word(p.text.toString()) == w)
                return true;
        }
    }
    return false;
}

// The result lies in (currentYear-50, currentYear+50]. With a current year of 2030, 80 gives 2080
// and 81 gives 1981.
int RegionalSettings::expandTwoDigitYear(int twoDigits, int currentYear)
{
    int year = currentYear - currentYear % 100 + twoDigits;
    if (year > currentYear + 50)
        year -= 100;
    else if (year <= currentYear - 50)
        year += 100;
    return year;
}

bool RegionalSettings::parseDate(QStringView text, int &year, int &month, int &day) const
{
    // Surrounding blanks are trimmed first, and empty text is refused.
    const std::vector<Piece> pieces = piecesOf(text.trimmed());
    if (pieces.empty())
        return false;
    // ISO first: four-digit year, month, day joined by "-".
    if (pieces.size() == 5 && pieces[0].kind == Piece::Number && pieces[0].text.size() == 4 &&
        pieces[1].text == QLatin1String("-") && pieces[2].kind == Piece::Number &&
        pieces[3].text == QLatin1String("-") && pieces[4].kind == Piece::Number &&
        pieces[2].text.size() <= 2 && pieces[4].text.size() <= 2) {
        year = numberOf(pieces[0].text);
        month = numberOf(pieces[2].text);
        day = numberOf(pieces[4].text);
        // Text shaped like ISO is judged by ISO alone: an invalid month or day fails here and
        // never falls through to the locale's pattern.
        return year >= 1 && QDate(year, month, day).isValid();
    }

    std::vector<QStringView> numbers;
    int named = 0; // a month given by its name
    // Numbers are collected in order. The first month word sets the month, and any other word must
    // be a day name or a word shown in the pattern. A second month word is refused unless it is
    // one of those, and any other piece must be blanks or punctuation.
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece &p = pieces[k];
        if (p.kind == Piece::Number) {
            numbers.push_back(p.text);
        } else if (p.kind == Piece::Word) {
            const QString w = word(p.text.toString());
            const int m = int(m_monthWords.indexOf(w));
            if (m >= 0 && named == 0) {
                named = m % 12 + 1;
            } else if (!m_dayWords.contains(w) && !isLiteralWord(m_dateTokens, w)) {
                return false;
            }
        } else if (!isBlankOrPunctuation(p.text)) {
            return false;
        }
    }
    // Three numbers are needed, or two when the month is given by name.
    if (int(numbers.size()) != (named ? 2 : 3))
        return false;

    // The numbers in the order of the pattern.
    QString order;
    // The order in which day, month and year first appear in the pattern: "M/d/yyyy" gives "Mdy",
    // so "3/14/25" reads as month 3, day 14 and year 25.
    for (const Token &t : m_dateTokens) {
        QChar part;
        if (t.kind == Token::Day || t.kind == Token::Day2)
            part = QLatin1Char('d');
        else if (t.kind == Token::Month || t.kind == Token::Month2 || t.kind == Token::MonthName ||
                 t.kind == Token::MonthNameLong)
            part = QLatin1Char('M');
        else if (t.kind == Token::Year2 || t.kind == Token::Year4)
            part = QLatin1Char('y');
        if (!part.isNull() && !order.contains(part))
            order += part;
    }
    // A pattern lacking one of the three parts reads the numbers as day, month, year.
    if (order.size() != 3)
        order = QStringLiteral("dMy");
    // With a named month, the two numbers fill the day and the year in pattern order.
    if (named)
        order.remove(QLatin1Char('M'));
    year = month = day = 0;
    for (int k = 0; k < order.size(); ++k) {
        const QStringView digits = numbers[size_t(k)];
        const char part = order.at(k).toLatin1();
        // Up to four digits are allowed for the year. One or two digits are expanded around the
        // current year, while three are taken as they stand, so "125" is the year 125.
        if (part == 'y') {
            if (digits.size() > 4)
                return false;
            year = numberOf(digits);
            if (digits.size() <= 2)
                year = expandTwoDigitYear(year, QDate::currentDate().year());
        } else if (digits.size() > 2) {
            // A day or month with more than two digits is refused.
            return false;
        } else if (part == 'd') {
            day = numberOf(digits);
        } else {
            month = numberOf(digits);
        }
    }
    if (named)
        month = named;
    // The year must be 1..9999, and QDate rejects days that do not exist, such as 31 April.
    return year >= 1 && year <= 9999 && QDate(year, month, day).isValid();
}

// Accepts two or three numbers of at most two digits, an optional fraction after the seconds, and
// one AM or PM word. Missing seconds are 0, so "14:05" gives 14, 5, 0.
bool RegionalSettings::parseTime(QStringView text, int &hour, int &minute, int &second, int &fractions) const
{
    const std::vector<Piece> pieces = piecesOf(text.trimmed());
    int parts[3] = {0, 0, 0};
    int count = 0;
    int half = 0; // 1 AM, 2 PM
    fractions = 0;
    bool fraction = false;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece &p = pieces[k];
        if (p.kind == Piece::Word) {
            const QString w = word(p.text.toString());
            if (half == 0 && m_amWords.contains(w))
                half = 1;
            else if (half == 0 && m_pmWords.contains(w))
                half = 2;
            else if (!isLiteralWord(m_timeTokens, w))
                return false;
            continue;
        }
        if (p.kind == Piece::Other) {
            if (!isBlankOrPunctuation(p.text))
                return false;
            continue;
        }
        // The separator must be a piece of its own right before the digits: ".", "," or the
        // locale's decimal separator.
        const bool point =
            k > 0 && (pieces[k - 1].text == QLatin1String(".") || pieces[k - 1].text == QLatin1String(",") ||
                      pieces[k - 1].text == QStringView(&m_decimal, 1));
        // A fraction is taken only once, after the seconds number.
        if (count == 3 && point && !fraction && pieces[k - 2].kind == Piece::Number) {
            // Ten-thousandths are what the engine keeps; further digits must be zeros.
            const QStringView digits = p.text;
            for (qsizetype i = 4; i < digits.size(); ++i) {
                if (digits.at(i) != QLatin1Char('0'))
                    return false;
            }
            const QStringView kept = digits.left(4);
            fractions = numberOf(kept);
            // Short fractions are scaled to ten-thousandths: ".5" gives 5000 and ".123" gives
            // 1230.
            for (qsizetype i = kept.size(); i < 4; ++i)
                fractions *= 10;
            fraction = true;
            continue;
        }
        // A fourth number, any number after the fraction, or a number of more than two digits is
        // refused.
        if (count == 3 || fraction || p.text.size() > 2)
            return false;
        parts[count++] = numberOf(p.text);
    }
    // Empty text, or text with a lone number, fails here.
    if (count < 2)
        return false;
    hour = parts[0];
    minute = parts[1];
    second = parts[2];
    if (half != 0) {
        if (hour < 1 || hour > 12)
            return false;
        // With AM or PM the hour must be 1..12: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
        hour = hour % 12 + (half == 2 ? 12 : 0);
    }
    // The parts cannot be negative because each number has at most two digits, so only the upper
    // limits are checked.
    return hour <= 23 && minute <= 59 && second <= 59;
}
