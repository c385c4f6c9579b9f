#include "schemaeditor.h"

#include "base/errors.h"
#include "schemacatalogue.h"
#include "sqlitefile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace trov {

namespace {

// A token of SQL text: a bare word, a quoted name, a string literal or one punctuation
// character. Spaces and comments separate tokens.
struct Token {
    enum class Kind { Word, QuotedName, String, Punct };
    Kind kind;
    qsizetype begin;
    qsizetype end;

    QString upper(const QString& text) const { return text.mid(begin, end - begin).toUpper(); }
    bool isWord(const QString& text, QLatin1StringView word) const {
        return kind == Kind::Word &&
               text.mid(begin, end - begin).compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isPunct(const QString& text, QChar c) const {
        return kind == Kind::Punct && text.at(begin) == c;
    }
};

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c.unicode() >= 0x80;
}

QList<Token> Tokenize(const QString& text) {
    QList<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto closeAt = [&](QChar close, qsizetype from, bool doubledEscapes) {
        qsizetype j = from + 1;
        while (j < n) {
            if (text.at(j) == close) {
                if (doubledEscapes && j + 1 < n && text.at(j + 1) == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        throw Error(QStringLiteral("Unterminated quote in the table definition"));
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype end = closeAt(QLatin1Char('\''), i, true);
            tokens.append({Token::Kind::String, i, end});
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype end = closeAt(c, i, true);
            tokens.append({Token::Kind::QuotedName, i, end});
            i = end;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = closeAt(QLatin1Char(']'), i, false);
            tokens.append({Token::Kind::QuotedName, i, end});
            i = end;
        } else if (IsWordChar(c)) {
            qsizetype end = i + 1;
            while (end < n && IsWordChar(text.at(end)))
                ++end;
            tokens.append({Token::Kind::Word, i, end});
            i = end;
        } else {
            tokens.append({Token::Kind::Punct, i, i + 1});
            ++i;
        }
    }
    return tokens;
}

QString Unquoted(const QString& text, const Token& token) {
    const QString raw = text.mid(token.begin, token.end - token.begin);
    if (token.kind != Token::Kind::QuotedName)
        return raw;
    QString inner = raw.mid(1, raw.size() - 2);
    if (raw.front() == QLatin1Char('"'))
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    else if (raw.front() == QLatin1Char('`'))
        inner.replace(QStringLiteral("``"), QStringLiteral("`"));
    return inner;
}

// Words that end a column's type and begin its constraints.
bool StartsConstraint(const QString& upperWord) {
    static const QStringList words = {
        QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("NOT"),
        QStringLiteral("NULL"),       QStringLiteral("UNIQUE"),  QStringLiteral("CHECK"),
        QStringLiteral("DEFAULT"),    QStringLiteral("COLLATE"), QStringLiteral("REFERENCES"),
        QStringLiteral("GENERATED"),  QStringLiteral("AS")};
    return words.contains(upperWord);
}

bool IsTableConstraint(const QString& definition, const QList<Token>& tokens) {
    if (tokens.isEmpty() || tokens.front().kind != Token::Kind::Word)
        return false;
    static const QStringList words = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                      QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                      QStringLiteral("FOREIGN")};
    return words.contains(tokens.front().upper(definition));
}

QString Cut(const QString& text, qsizetype begin, qsizetype end, const QString& insert = {}) {
    return text.left(begin) + insert + text.mid(end);
}

QString IndexColumnList(const QList<IndexColumn>& columns) {
    QStringList parts;
    for (const IndexColumn& column : columns)
        parts.append(QuoteName(column.name) +
                     (column.descending ? QStringLiteral(" DESC") : QString()));
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

CreateTableText::CreateTableText(const QString& sql) {
    const QList<Token> tokens = Tokenize(sql);
    qsizetype open = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (tokens[i].isPunct(sql, QLatin1Char('('))) {
            open = i;
            break;
        }
    if (open < 0)
        throw Error(QStringLiteral("The table definition has no column list"));
    // Each definition runs from its first token to its last, without the comments around.
    int depth = 0;
    qsizetype first = open + 1;
    auto takeDefinition = [&](qsizetype end) {
        if (first < end)
            m_definitions.append(
                sql.mid(tokens[first].begin, tokens[end - 1].end - tokens[first].begin));
        first = end + 1;
    };
    for (qsizetype i = open; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.isPunct(sql, QLatin1Char('('))) {
            ++depth;
        } else if (token.isPunct(sql, QLatin1Char(')'))) {
            if (--depth == 0) {
                takeDefinition(i);
                m_tail = sql.mid(token.end);
                return;
            }
        } else if (depth == 1 && token.isPunct(sql, QLatin1Char(','))) {
            takeDefinition(i);
        }
    }
    throw Error(QStringLiteral("The table definition has no closing parenthesis"));
}

QString CreateTableText::statementFor(const QString& table) const {
    return QStringLiteral("CREATE TABLE ") + QuoteName(table) + QStringLiteral(" (\n    ") +
           m_definitions.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)") + m_tail;
}

void CreateTableText::setColumnType(const QString& column, const QString& typeText) {
    for (QString& definition : m_definitions) {
        const QList<Token> tokens = Tokenize(definition);
        if (tokens.isEmpty() || IsTableConstraint(definition, tokens) ||
            Unquoted(definition, tokens.front()).compare(column, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype i = 1;
        while (i < tokens.size() && tokens[i].kind == Token::Kind::Word &&
               !StartsConstraint(tokens[i].upper(definition)))
            ++i;
        if (i > 1 && i < tokens.size() && tokens[i].isPunct(definition, QLatin1Char('('))) {
            int depth = 0;
            for (; i < tokens.size(); ++i) {
                if (tokens[i].isPunct(definition, QLatin1Char('(')))
                    ++depth;
                else if (tokens[i].isPunct(definition, QLatin1Char(')')) && --depth == 0) {
                    ++i;
                    break;
                }
            }
        }
        const qsizetype typeBegin = tokens.front().end;
        const qsizetype typeEnd = i > 1 ? tokens[i - 1].end : typeBegin;
        definition = Cut(definition, typeBegin, typeEnd, QLatin1Char(' ') + typeText);
        return;
    }
    throw Error(QStringLiteral("no such column: %1").arg(column));
}

bool CreateTableText::removePrimaryKey() {
    for (qsizetype d = 0; d < m_definitions.size(); ++d) {
        const QString& definition = m_definitions[d];
        const QList<Token> tokens = Tokenize(definition);
        int depth = 0;
        for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i].isPunct(definition, QLatin1Char('(')))
                ++depth;
            else if (tokens[i].isPunct(definition, QLatin1Char(')')))
                --depth;
            if (depth != 0 || !tokens[i].isWord(definition, QLatin1StringView("PRIMARY")) ||
                !tokens[i + 1].isWord(definition, QLatin1StringView("KEY")))
                continue;
            qsizetype start = i;
            if (i >= 2 && tokens[i - 2].isWord(definition, QLatin1StringView("CONSTRAINT")))
                start = i - 2;
            if (IsTableConstraint(definition, tokens) && start == 0) {
                m_definitions.removeAt(d);
                return true;
            }
            qsizetype end = i + 2;
            if (end < tokens.size() && (tokens[end].isWord(definition, QLatin1StringView("ASC")) ||
                                        tokens[end].isWord(definition, QLatin1StringView("DESC"))))
                ++end;
            if (end + 2 < tokens.size() &&
                tokens[end].isWord(definition, QLatin1StringView("ON")) &&
                tokens[end + 1].isWord(definition, QLatin1StringView("CONFLICT")))
                end += 3;
            if (end < tokens.size() &&
                tokens[end].isWord(definition, QLatin1StringView("AUTOINCREMENT")))
                ++end;
            m_definitions[d] =
                Cut(definition, tokens[start].begin, tokens[end - 1].end).simplified();
            return true;
        }
    }
    return false;
}

void CreateTableText::addConstraint(const QString& constraintText) {
    m_definitions.append(constraintText);
}

void SqliteSchemaEditor::exec(const QString& statement) {
    QSqlQuery query(m_db);
    if (!query.exec(statement))
        throw Error(SqlErrorText(query.lastError()));
}

namespace {

void RequireType(const ColumnDefinition& column) {
    if (column.typeText.isEmpty())
        throw Error(QStringLiteral("Syntax error in field definition: the column %1 has a type "
                                   "that cannot be created here")
                        .arg(column.name));
}

} // namespace

void SqliteSchemaEditor::createTable(const QString& table, const QList<ColumnDefinition>& columns) {
    QStringList definitions;
    for (const ColumnDefinition& column : columns) {
        RequireType(column);
        definitions.append(QuoteName(column.name) + QLatin1Char(' ') + column.typeText);
    }
    exec(QStringLiteral("CREATE TABLE ") + QuoteName(table) + QLatin1Char('(') +
         definitions.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void SqliteSchemaEditor::addColumn(const QString& table, const ColumnDefinition& column) {
    RequireType(column);
    exec(QStringLiteral("ALTER TABLE ") + QuoteName(table) + QStringLiteral(" ADD COLUMN ") +
         QuoteName(column.name) + QLatin1Char(' ') + column.typeText);
}

void SqliteSchemaEditor::changeColumnType(const QString& table, const ColumnDefinition& column) {
    RequireType(column);
    rebuildTable(table, [&](CreateTableText& definition) {
        definition.setColumnType(column.name, column.typeText);
    });
}

bool SqliteSchemaEditor::hasPrimaryKey(const QString& table) {
    QSqlQuery info = RunQuery(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteName(table)));
    while (info.next())
        if (info.value(5).toInt() > 0)
            return true;
    return false;
}

void SqliteSchemaEditor::dropIndex(const QString& table, const QString& indexName) {
    if (indexName.compare(PrimaryKeyIndexName(), Qt::CaseInsensitive) == 0 &&
        hasPrimaryKey(table)) {
        rebuildTable(table, [&](CreateTableText& definition) {
            if (!definition.removePrimaryKey())
                throw Error(QStringLiteral("The primary key of %1 cannot be found in its "
                                           "definition")
                                .arg(table));
        });
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                 "name = ? COLLATE NOCASE AND tbl_name = ? COLLATE NOCASE"));
    query.addBindValue(indexName);
    query.addBindValue(table);
    if (!query.exec())
        throw Error(SqlErrorText(query.lastError()));
    if (!query.next())
        throw Error(QStringLiteral("no such index on %1: %2").arg(table, indexName));
    if (query.value(1).isNull())
        throw Error(QStringLiteral("The index %1 belongs to a unique constraint in the definition "
                                   "of %2 and cannot be dropped on its own")
                        .arg(indexName, table));
    const QString name = query.value(0).toString();
    query.finish();
    exec(QStringLiteral("DROP INDEX ") + QuoteName(name));
}

void SqliteSchemaEditor::addPrimaryKey(const QString& table, const QList<IndexColumn>& columns) {
    if (hasPrimaryKey(table))
        throw Error(QStringLiteral("Table '%1' already has a primary key").arg(table));
    rebuildTable(table, [&](CreateTableText& definition) {
        definition.addConstraint(QStringLiteral("PRIMARY KEY ") + IndexColumnList(columns));
    });
}

void SqliteSchemaEditor::createIndex(const QString& table, const QString& indexName,
                                     const QList<IndexColumn>& columns, bool unique) {
    exec(QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) +
         QStringLiteral("INDEX ") + QuoteName(indexName) + QStringLiteral(" ON ") +
         QuoteName(table) + QLatin1Char(' ') + IndexColumnList(columns));
}

namespace {

// Restores a pragma's value when it goes out of scope.
class PragmaGuard {
public:
    PragmaGuard(QSqlDatabase db, QString pragma, int value)
        : m_db(std::move(db)), m_pragma(std::move(pragma)) {
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("PRAGMA ") + m_pragma) && query.next())
            m_previous = query.value(0).toInt();
        query.finish();
        set(value);
    }
    ~PragmaGuard() { set(m_previous); }

private:
    void set(int value) {
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("PRAGMA %1 = %2").arg(m_pragma).arg(value));
    }
    QSqlDatabase m_db;
    QString m_pragma;
    int m_previous = 0;
};

// A table as the database stores it: its name as spelt there and its definition.
struct StoredTable {
    QString name;
    QString createSql;
};

StoredTable FindStoredTable(const QSqlDatabase& db, const QString& table) {
    QSqlQuery master(db);
    master.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND "
                                  "name = ? COLLATE NOCASE"));
    master.addBindValue(table);
    if (!master.exec())
        throw Error(SqlErrorText(master.lastError()));
    if (!master.next())
        throw Error(QStringLiteral("no such table: %1").arg(table));
    return {master.value(0).toString(), master.value(1).toString()};
}

// The statements that make the indexes and triggers of table, in the order they were made.
QStringList DependentStatements(const QSqlDatabase& db, const QString& table) {
    QSqlQuery others(db);
    others.prepare(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', "
                       "'trigger') AND tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"));
    others.addBindValue(table);
    if (!others.exec())
        throw Error(SqlErrorText(others.lastError()));
    QStringList statements;
    while (others.next())
        statements.append(others.value(0).toString());
    return statements;
}

} // namespace

bool SqliteSchemaEditor::keepRowIds(const QString& table, const QString& rebuilt,
                                    const QStringList& quotedColumns) {
    for (const QString& name :
         {QStringLiteral("rowid"), QStringLiteral("oid"), QStringLiteral("_rowid_")})
        if (quotedColumns.contains(QuoteName(name), Qt::CaseInsensitive))
            return false;
    QSqlQuery probe(m_db);
    return probe.exec(QStringLiteral("SELECT rowid FROM ") + QuoteName(table) +
                      QStringLiteral(" LIMIT 0")) &&
           probe.exec(QStringLiteral("SELECT rowid FROM ") + QuoteName(rebuilt) +
                      QStringLiteral(" LIMIT 0"));
}

void SqliteSchemaEditor::rebuildTable(const QString& table,
                                      const std::function<void(CreateTableText&)>& change) {
    const StoredTable stored = FindStoredTable(m_db, table);
    // Indexes and triggers go with the dropped table; they are made again from their text.
    const QStringList dependents = DependentStatements(m_db, stored.name);
    QStringList columns;
    for (const ColumnInfo& column : TableColumns(m_db, stored.name))
        columns.append(QuoteName(column.name));

    const QString temporary = QStringLiteral("trov_rebuild_") + stored.name;
    CreateTableText definition(stored.createSql);
    change(definition);

    // Foreign keys would see the table vanish for a moment; renames must not rewrite
    // the views and triggers that name it.
    PragmaGuard foreignKeys(m_db, QStringLiteral("foreign_keys"), 0);
    PragmaGuard legacyRename(m_db, QStringLiteral("legacy_alter_table"), 1);
    if (!m_db.transaction())
        throw Error(SqlErrorText(m_db.lastError()));
    try {
        exec(definition.statementFor(temporary));
        copyRows(stored.name, temporary, columns);
        exec(QStringLiteral("DROP TABLE ") + QuoteName(stored.name));
        exec(QStringLiteral("ALTER TABLE ") + QuoteName(temporary) + QStringLiteral(" RENAME TO ") +
             QuoteName(stored.name));
        for (const QString& statement : dependents)
            exec(statement);
        if (!m_db.commit())
            throw Error(SqlErrorText(m_db.lastError()));
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

void SqliteSchemaEditor::copyRows(const QString& table, const QString& rebuilt,
                                  const QStringList& quotedColumns) {
    const QString columnList = quotedColumns.join(QStringLiteral(", "));
    // Row ids are kept too, so the rows keep their order and their first row.
    const QString copied = keepRowIds(table, rebuilt, quotedColumns)
                               ? QStringLiteral("rowid, ") + columnList
                               : columnList;
    exec(QStringLiteral("INSERT INTO ") + QuoteName(rebuilt) + QStringLiteral(" (") + copied +
         QStringLiteral(") SELECT ") + copied + QStringLiteral(" FROM ") + QuoteName(table));
}

} // namespace trov
