/*
 * Maps each FieldType to a printable name, to the StorageKind that decides how its values sit in
 * memory, and to the family predicates the layer branches on. kNames is indexed by the enum's
 * numeric value, so its order must follow the enum declaration. The predicates are separate lists
 * that overlap: ftMemo and ftWideMemo are both text and blob, and ftBlob and ftGraphic are both
 * blob and binary.
 */
#include "database/FieldType.h"

namespace {
// Entry i names the FieldType whose value is i, so adding a type to the enum without adding its
// name here shifts every later name.
const char *const kNames[] = {"ftUnknown",  "ftString",      "ftSmallint", "ftInteger",       "ftWord",
                              "ftBoolean",  "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
                              "ftTime",     "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
                              "ftBlob",     "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
                              "ftDBaseOle", "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
                              "ftLargeint", "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
                              "ftOraBlob",  "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
                              "ftGuid",     "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo"};
}

QString fieldTypeName(FieldType type)
{
    const int i = static_cast<int>(type);
    // Bounds check against the array length, so an out-of-range cast such as
    // static_cast<FieldType>(40) gives ftUnknown instead of reading past the array.
    if (i < 0 || i >= int(sizeof(kNames) / sizeof(kNames[0])))
        return QStringLiteral("ftUnknown");
    return QString::fromLatin1(kNames[i]);
}

StorageKind storageKind(FieldType type)
{
    // Booleans share Int16 with small integers, dates and times are 32-bit counts, and BCD values
    // are 64-bit integers scaled by 10^decimals, the form FieldText::toScaled produces.
    switch (type) {
    case FieldType::ftSmallint:
    case FieldType::ftBoolean:
        return StorageKind::Int16;
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftDate:
    case FieldType::ftTime:
        return StorageKind::Int32;
    case FieldType::ftLargeint:
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
        return StorageKind::Int64;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
        return StorageKind::Double;
    // Every type not listed above, including text, blobs, ftGuid and ftUnknown, is held as bytes.
    default:
        return StorageKind::Bytes;
    }
}

bool isIntegerType(FieldType type)
{
    return type == FieldType::ftSmallint || type == FieldType::ftInteger || type == FieldType::ftWord ||
           type == FieldType::ftAutoInc || type == FieldType::ftLargeint;
}

bool isDecimalType(FieldType type)
{
    return type == FieldType::ftBCD || type == FieldType::ftFMTBcd;
}

bool isFloatType(FieldType type)
{
    return type == FieldType::ftFloat || type == FieldType::ftCurrency;
}

bool isTextType(FieldType type)
{
    return type == FieldType::ftString || type == FieldType::ftFixedChar || type == FieldType::ftWideString ||
           type == FieldType::ftMemo || type == FieldType::ftWideMemo || type == FieldType::ftFixedWideChar ||
           type == FieldType::ftFmtMemo;
}

bool isDateTimeType(FieldType type)
{
    return type == FieldType::ftDateTime || type == FieldType::ftTimeStamp;
}

bool isBlobType(FieldType type)
{
    return type == FieldType::ftBlob || type == FieldType::ftMemo || type == FieldType::ftWideMemo ||
           type == FieldType::ftGraphic;
}

bool isBinaryType(FieldType type)
{
    return type == FieldType::ftBytes || type == FieldType::ftVarBytes || type == FieldType::ftBlob ||
           type == FieldType::ftGraphic || type == FieldType::ftTypedBinary ||
           type == FieldType::ftParadoxOle || type == FieldType::ftDBaseOle || type == FieldType::ftOraBlob;
}
