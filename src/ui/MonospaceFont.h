#pragma once

#include <QFont>

// The program asks for "Courier New"; where it is missing a metric-compatible face stands in.
class MonospaceFont
{
public:
    static QString family();
    static QFont courierNew(qreal pointSize);
    // Height in pixels as the editors give it, converted to points for the current screen.
    static QFont courierNewPixels(int pixelHeight);
};
