/*
 * Picks one fixed-pitch family for the whole program and builds fonts of it, by point size or by
 * pixel height. family() settles the choice once, and both builders go through it; the pixel
 * builder converts the height to points and then calls courierNew.
 */
#include "ui/MonospaceFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

QString MonospaceFont::family()
{
    // The static lambda runs on the first call only, so the font database is searched once and
    // later calls return the same family.
    static const QString chosen = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate :
             {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")}) {
            if (families.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        // When none of the three listed faces is installed, the system's fixed font family is used
        // instead.
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return chosen;
}

QFont MonospaceFont::courierNew(qreal pointSize)
{
    QFont font(family());
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

QFont MonospaceFont::courierNewPixels(int pixelHeight)
{
    // QScintilla hands fonts on by point size, so a pixel-sized font would lose its size there.
    qreal dpi = 96.0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // Example: 13 px at 96 dpi gives 13 * 72 / 96 = 9.75 pt. Without a primary screen, 96 dpi is
    // assumed.
    return courierNew(pixelHeight * 72.0 / dpi);
}
