#pragma once

#include "store/ColumnTable.h"

#include <QSqlDatabase>
#include <QStringList>
#include <memory>

// A read-only cursor through the engine's own client calls, on the connection the Qt driver has
// opened. The Qt driver turns every value of every row into a QVariant (a time stamp into a
// local QDateTime); a list of a million results needs its rows straight into typed columns.
// The cursor has its own read-committed, read-only transaction, which holds back no clean-up in
// the database while a long list is open.
class FbCursor {
public:
    // Throws DatabaseError when the connection is not an open Firebird connection.
    explicit FbCursor(const QSqlDatabase& db);
    ~FbCursor();
    FbCursor(const FbCursor&) = delete;
    FbCursor& operator=(const FbCursor&) = delete;

    // The statement with "?" placeholders and their values in order. Throws DatabaseError.
    void open(const QString& sql, const QVariantList& params);

    QStringList fieldNames() const { return m_names; }
    QVector<ColumnTable::Type> types() const { return m_types; }

    // Appends up to count rows to the table (which has this cursor's columns); returns how many.
    // At the end the cursor closes itself. Throws DatabaseError.
    int fetch(ColumnTable& table, int count);
    bool isOpen() const;
    // The engine's plan of the open statement ("PLAN ..."), to tell an index walk from a sort.
    QString plan() const;
    // Ends the statement and its transaction.
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
    QStringList m_names;
    QVector<ColumnTable::Type> m_types;
};
