#pragma once

#include <QString>

namespace trov {

// A column's type as the structure synchronisation compares it: a type code of the
// standard ADO data type enumeration, the defined size and the numeric scale.
struct ColumnType {
    int code = 0; // 0: a type the updater does not know
    int size = 0; // characters or bytes of sized types, precision of numeric; else 0
    int scale = 0;

    // Two columns differ when their codes differ, or with the same code, their sizes.
    bool differsFrom(const ColumnType& other) const {
        return code != other.code || size != other.size;
    }
};

// The type code, size and scale of a column declared with declaredType in SQLite, read
// the way the installed Access databases report them: "VARCHAR(100)" and "Text(100)" are
// a wide varchar of 100 characters (202), a "TEXT" without size a memo (203), "INTEGER"
// an integer (3). Every text ColumnTypeText gives reads back as the same code and size.
ColumnType ColumnTypeFromDeclared(const QString& declaredType);

// The type as written in a column definition ("Text(100)", "int", "Longtext"); empty
// for a code outside the known ones.
QString ColumnTypeText(int code, int size, int scale);
inline QString ColumnTypeText(const ColumnType& type) {
    return ColumnTypeText(type.code, type.size, type.scale);
}

} // namespace trov
