#include "columntype.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace trov {

namespace {

// ADO data type codes.
enum : int {
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Variant = 12,
    UnsignedTinyInt = 17,
    BigInt = 20,
    Guid = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DbTimeStamp = 135,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};

struct TypeName {
    int code;
    int sizeWithout; // the size when the declaration gives none
};

// Type names in upper case, spaces collapsed. Access keeps all text in UTF-16, so char
// and varchar columns report the wide codes.
const QHash<QString, TypeName>& KnownTypeNames() {
    static const QHash<QString, TypeName> names = [] {
        QHash<QString, TypeName> n;
        for (const char* name : {"VARCHAR", "NVARCHAR", "VARCHAR2", "NVARCHAR2",
                                 "CHARACTER VARYING", "VARYING CHARACTER", "NATIONAL VARCHAR",
                                 "NATIONAL CHARACTER VARYING", "ALPHANUMERIC", "STRING"})
            n.insert(QString::fromLatin1(name), {VarWChar, 255});
        for (const char* name : {"CHAR", "NCHAR", "CHARACTER", "NATIONAL CHARACTER",
                                 "NATIONAL CHAR", "NATIVE CHARACTER"})
            n.insert(QString::fromLatin1(name), {WChar, 255});
        // TEXT is a memo without a size and a varchar with one (handled below).
        for (const char* name :
             {"TEXT", "LONGTEXT", "MEMO", "NTEXT", "LONGCHAR", "NOTE", "CLOB", "LONG VARCHAR"})
            n.insert(QString::fromLatin1(name), {LongVarWChar, 0});
        for (const char* name : {"INT", "INTEGER", "LONG", "INTEGER4", "INT4", "COUNTER",
                                 "AUTOINCREMENT", "MEDIUMINT"})
            n.insert(QString::fromLatin1(name), {Integer, 0});
        for (const char* name : {"SMALLINT", "SHORT", "INTEGER2", "INT2"})
            n.insert(QString::fromLatin1(name), {SmallInt, 0});
        for (const char* name : {"TINYINT", "BYTE", "INTEGER1"})
            n.insert(QString::fromLatin1(name), {UnsignedTinyInt, 0});
        for (const char* name : {"BIGINT", "INT8", "UNSIGNED BIG INT"})
            n.insert(QString::fromLatin1(name), {BigInt, 0});
        for (const char* name : {"REAL", "SINGLE", "FLOAT4", "IEEESINGLE"})
            n.insert(QString::fromLatin1(name), {Single, 0});
        for (const char* name : {"FLOAT", "DOUBLE", "DOUBLE PRECISION", "FLOAT8", "IEEEDOUBLE"})
            n.insert(QString::fromLatin1(name), {Double, 0});
        for (const char* name : {"MONEY", "CURRENCY"})
            n.insert(QString::fromLatin1(name), {Currency, 0});
        for (const char* name : {"DATETIME", "DATE", "TIME", "TIMESTAMP"})
            n.insert(QString::fromLatin1(name), {Date, 0});
        for (const char* name : {"BIT", "BOOLEAN", "BOOL", "YESNO", "LOGICAL", "LOGICAL1"})
            n.insert(QString::fromLatin1(name), {Boolean, 0});
        n.insert(QStringLiteral("SQL_VARIANT"), {Variant, 0});
        for (const char* name : {"UNIQUEIDENTIFIER", "GUID"})
            n.insert(QString::fromLatin1(name), {Guid, 0});
        n.insert(QStringLiteral("BINARY"), {Binary, 255});
        n.insert(QStringLiteral("VARBINARY"), {VarBinary, 255});
        for (const char* name : {"IMAGE", "BLOB", "LONGBINARY", "OLEOBJECT", "GENERAL"})
            n.insert(QString::fromLatin1(name), {LongVarBinary, 0});
        for (const char* name : {"NUMERIC", "DECIMAL", "DEC"})
            n.insert(QString::fromLatin1(name), {Numeric, 18});
        return n;
    }();
    return names;
}

bool HasSize(int code) {
    switch (code) {
    case Binary:
    case Char:
    case WChar:
    case Numeric:
    case VarChar:
    case LongVarChar:
    case VarWChar:
    case VarBinary:
        return true;
    default:
        return false;
    }
}

} // namespace

ColumnType ColumnTypeFromDeclared(const QString& declaredType) {
    // name [ "(" size [ "," scale ] ")" ]
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([A-Za-z_][A-Za-z0-9_ ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(declaredType);
    if (!match.hasMatch())
        return {};
    const QString name = match.captured(1)
                             .toUpper()
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts)
                             .join(QLatin1Char(' '));
    const auto known = KnownTypeNames().constFind(name);
    if (known == KnownTypeNames().cend())
        return {};
    const bool sizeGiven = match.hasCaptured(2);
    ColumnType type{known->code, 0, 0};
    if (type.code == LongVarWChar && sizeGiven && name == QStringLiteral("TEXT"))
        type.code = VarWChar;
    if (HasSize(type.code))
        type.size = sizeGiven ? match.captured(2).toInt() : known->sizeWithout;
    if (type.code == Numeric && match.hasCaptured(3))
        type.scale = match.captured(3).toInt();
    return type;
}

QString ColumnTypeText(int code, int size, int scale) {
    const QString n = QString::number(size);
    switch (code) {
    case SmallInt:
        return QStringLiteral("smallint");
    case Integer:
        return QStringLiteral("int");
    case Single:
        return QStringLiteral("real");
    case Double:
        return QStringLiteral("float");
    case Currency:
        return QStringLiteral("money");
    case Date:
    case DbTimeStamp:
        return QStringLiteral("datetime");
    case Boolean:
        return QStringLiteral("bit");
    case Variant:
        return QStringLiteral("sql_variant");
    case UnsignedTinyInt:
        return QStringLiteral("tinyint");
    case BigInt:
        return QStringLiteral("bigint");
    case Guid:
        return QStringLiteral("uniqueidentifier");
    case Binary:
        return QStringLiteral("binary(") + n + QLatin1Char(')');
    case Char:
        return QStringLiteral("char(") + n + QLatin1Char(')');
    case WChar:
        return QStringLiteral("nchar(") + n + QLatin1Char(')');
    case Numeric:
        return QStringLiteral("numeric(") + n + QLatin1Char(',') + QString::number(scale) +
               QLatin1Char(')');
    case VarChar:
        return QStringLiteral("varchar(") + n + QLatin1Char(')');
    case LongVarChar:
    case VarWChar:
        return QStringLiteral("Text(") + n + QLatin1Char(')');
    case LongVarWChar:
        return QStringLiteral("Longtext");
    case VarBinary:
        return QStringLiteral("varbinary(") + n + QLatin1Char(')');
    case LongVarBinary:
        return QStringLiteral("image");
    default:
        return {};
    }
}

} // namespace trov
