#pragma once

#include <QSqlDatabase>
#include <QString>

namespace trov {

// What a refresh of the placeholder list changed.
struct ParamsRefreshResult {
    int kept = 0;    // rows listed again (descriptions kept, order number renewed)
    int added = 0;   // rows appended from the file
    int removed = 0; // rows the file no longer lists
};

// Refreshes table Params of the language database db from the parameter list file
// (lines "kind,code,Chinese description[,English description]"): every listed row gets
// the file's line number as its three-digit sno, rows already present keep their
// descriptions, new rows are appended (a new row needs at least three fields), and rows
// the file no longer lists are removed. The file is read as UTF-8, or in the ANSI code
// page when it is not valid UTF-8. All of it happens in one transaction: a file that
// cannot be read or a line that cannot be stored leaves Params as it was, and the
// trov::Error names the file and the line.
ParamsRefreshResult RefreshParamsFromFile(QSqlDatabase db, const QString& filePath);

} // namespace trov
