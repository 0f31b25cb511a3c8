/*
 * Wraps one stored procedure. prepare() reads its input names and text widths and its output names
 * once from the system tables. setParam() fills the input slots. execute() builds EXECUTE
 * PROCEDURE with one marker per input, runs it through Database::execPrepared and keeps the first
 * row's outputs. The prepared QSqlQuery is reused only while keep-prepared is on and the same
 * non-negative batch id is current.
 */
#include "store/StoredProc.h"

#include <QScopeGuard>
#include <QSqlError>

StoredProc::StoredProc(Database& db, const QString& procedureName)
    : m_db(db)
    , m_name(procedureName.toUpper())
{
}

void StoredProc::prepare()
{
    if (m_prepared)
        return;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "select trim(p.rdb$parameter_name), p.rdb$parameter_type, f.rdb$character_length "
        "from rdb$procedure_parameters p "
        "left join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
        "where p.rdb$procedure_name = ? order by p.rdb$parameter_type, p.rdb$parameter_number"));
    q.bindValue(0, m_name);
    if (!q.exec())
        throw DatabaseError(errorText(q.lastError()));
    bool found = false;
    while (q.next()) {
        found = true;
        QString n = q.value(0).toString().trimmed();
        if (q.value(1).toInt() == 0) {
            m_inputNames.append(n);
            // A width of 0 means no cutting, as for an input with no character length.
            m_inputWidths.append(q.value(2).isNull() ? 0 : q.value(2).toInt());
        } else {
            m_outputNames.append(n);
        }
    }
    if (!found) {
        // A procedure without parameters still exists in rdb$procedures.
        QSqlQuery e(m_db.connection());
        e.prepare(QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = ?"));
        e.bindValue(0, m_name);
        if (!e.exec() || !e.next())
            throw DatabaseError(QStringLiteral("Stored procedure %1 not found").arg(m_name));
    }
    // One slot per input, each an empty QVariant until setParam() fills it.
    m_inputs = QVector<QVariant>(m_inputNames.size());
    m_prepared = true;
}

int StoredProc::inputCount()
{
    prepare();
    return m_inputNames.size();
}

QStringList StoredProc::inputNames()
{
    prepare();
    return m_inputNames;
}

QStringList StoredProc::outputNames()
{
    prepare();
    return m_outputNames;
}

void StoredProc::setParam(int index, const QVariant& value)
{
    prepare();
    if (index < 0 || index >= m_inputs.size())
        throw DatabaseError(
            QStringLiteral("%1: parameter index %2 out of range").arg(m_name).arg(index));
    QVariant v = value;
    int width = m_inputWidths.at(index);
    // With a width of 10, a 15-character text keeps its first 10 characters.
    if (width > 0 && v.typeId() == QMetaType::QString && v.toString().size() > width)
        v = v.toString().left(width);
    m_inputs[index] = v;
}

void StoredProc::execute()
{
    prepare();
    m_outputs.clear();
    QStringList marks;
    for (int i = 0; i < m_inputs.size(); ++i)
        marks.append(QStringLiteral("?"));
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + m_name;
    if (!marks.isEmpty())
        sql += QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Prepares again when there is no query, when outside a batch (negative id), or when the batch
    // has changed since the last preparation.
    if (!m_query || m_db.batchId() < 0 || m_preparedBatch != m_db.batchId()) {
        m_query = std::make_unique<QSqlQuery>(m_db.connection());
        m_preparedBatch = m_db.batchId();
        if (!m_query->prepare(sql)) {
            QString reason = errorText(m_query->lastError());
            // Dropped so that the next call prepares again instead of using the failed statement.
            m_query.reset();
            throw DatabaseError(reason);
        }
    }
    QVector<QVariant> outputs;
    int outputCount = m_outputNames.size();
    // The guard runs even when execPrepared throws, and m_outputs, cleared above, is assigned only
    // after success.
    auto forget = qScopeGuard([this] {
        if (!m_keepPrepared || m_preparedBatch < 0)
            m_query.reset();
    });
    m_db.execPrepared(*m_query, QVariantList(m_inputs.begin(), m_inputs.end()), [&](QSqlQuery& q) {
        if (outputCount == 0)
            return;
        // Only the first row is read.
        if (q.next()) {
            for (int i = 0; i < outputCount; ++i)
                outputs.append(q.value(i));
        }
    });
    m_outputs = outputs;
}

void StoredProc::setKeepPrepared(bool keep)
{
    m_keepPrepared = keep;
    if (!keep)
        m_query.reset();
}

QVariant StoredProc::output(const QString& outputName) const
{
    int i = m_outputNames.indexOf(outputName.toUpper());
    // An unknown name, or outputs left empty by a failed execution, gives an invalid QVariant.
    return i < 0 ? QVariant() : m_outputs.value(i);
}
