#pragma once

#include <QString>

class Dataset;
class RegionalSettings;

// Texts of the result listings shown in the text viewer.
QString AnoNe(bool value);
// "1 ID ftInteger 0" per field, each line ended by CR LF.
QString TextVlastnostiDatasetu(const Dataset &dataset);
// Every value of the column, each followed by CR LF; leaves the dataset on its last record.
QString TextSloupce(Dataset &dataset, int col);
// "\r\nNAME: value" per field, ": ?" for the types the listing does not show.
QString TextRadku(const Dataset &dataset, int row, const RegionalSettings &rs);
QString TextMemo(const Dataset &dataset, int row, int col);
// The pattern "#,##0.00 ": grouped thousands, two decimals, one trailing space.
QString CisloVypisu(double value, const RegionalSettings &rs);

QString TitulVlastnosti();
QString TitulSloupce(const QString &nazevPole);
QString TitulRadku(int cisloZaznamu);
QString TitulMemo(const QString &nazevPole, int cisloZaznamu);
