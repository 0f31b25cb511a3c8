#pragma once

#include "store/Database.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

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
    // Runs and commits; throws DatabaseError, leaving the outputs empty.
    void execute();
    QVariant output(int index) const { return m_outputs.value(index); }
    QVariant output(const QString& name) const;

private:
    void prepare();

    Database& m_db;
    QString m_name;
    bool m_prepared = false;
    QStringList m_inputNames;
    QVector<int> m_inputWidths;
    QStringList m_outputNames;
    QVector<QVariant> m_inputs;
    QVector<QVariant> m_outputs;
};
