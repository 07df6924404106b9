#pragma once

#include <QString>

// Field data types of the data-access layer, numbered as the listings show them.
enum class FieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

// How a field's values are held in memory.
enum class StorageKind { Int16, Int32, Int64, Double, Bytes };

QString fieldTypeName(FieldType type);
StorageKind storageKind(FieldType type);

bool isIntegerType(FieldType type);  // small, normal, word, auto-increment, large
bool isDecimalType(FieldType type);  // BCD, FMTBcd (scaled integers)
bool isFloatType(FieldType type);    // float, currency
bool isTextType(FieldType type);     // fixed/variable/wide character, memo, wide memo, fixed wide char
bool isDateTimeType(FieldType type); // date and time, timestamp
// Blobs of any sub-type: values read and written as a whole, not in place.
bool isBlobType(FieldType type);
// Bytes without a character set: binary blobs, CHAR and VARCHAR of OCTETS and their kin.
bool isBinaryType(FieldType type);
