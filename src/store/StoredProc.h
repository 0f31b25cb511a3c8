#pragma once

#include "store/Database.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

// One stored procedure: inputs set by position, executed once, outputs read afterwards.
// The parameter list is read from the database the first time it is needed.
class StoredProc {
public:
    StoredProc(Database& db, const QString& procedureName);

    QString procedureName() const { return m_name; }
    int inputCount();
    QStringList inputNames();
    QStringList outputNames();

    // Position is 0-based, in the procedure's declared order. Texts longer than the declared
    // width are cut to it, as the data layer does for fields.
    void setParam(int index, const QVariant& value);
    // Within a batch, keeps the statement prepared between executions: for a procedure called
    // thousands of times in a row.
    void setKeepPrepared(bool keep);

    // Runs and commits; throws DatabaseError, leaving the outputs empty.
    void execute();
    QVariant output(int index) const { return m_outputs.value(index); }
    QVariant output(const QString& name) const;

private:
    void prepare();

    Database& m_db;
    QString m_name;
    // Prepared at the first execution and kept: preparing is most of a call's cost.
    std::unique_ptr<QSqlQuery> m_query;
    bool m_keepPrepared = false;
    int m_preparedBatch = -1;
    bool m_prepared = false;
    QStringList m_inputNames;
    QVector<int> m_inputWidths;
    QStringList m_outputNames;
    QVector<QVariant> m_inputs;
    QVector<QVariant> m_outputs;
};
