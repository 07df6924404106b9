#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class Dataset;
class ExportWriter;
class MemoryDataset;
class Sink;

// Dataset files: a snapshot of the columns and all records in our own binary packet
// (docs/dataset-format.md); ".dsz" holds the same packet as one zlib stream.
void UlozitDataset(Dataset &dataset, const QString &file);
void UlozitDatasetKomprimovany(Dataset &dataset, const QString &file);
QByteArray datasetPacket(const Dataset &dataset);
QByteArray compressedDatasetPacket(const Dataset &dataset);
// The same packet of records given chunk by chunk as they are fetched: held until the last one (the
// packet counts them first), then written whole into the sink, compressed or not.
std::unique_ptr<ExportWriter> createPacketWriter(Sink &sink, bool compressed);
// Loads a packet back into a new open table positioned on its first record; throws Error
// naming the byte where a damaged packet stops making sense.
std::unique_ptr<MemoryDataset> loadDatasetPacket(const QByteArray &packet);
