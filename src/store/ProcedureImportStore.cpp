/*
 * Stores imported objects and readings through stored procedures. addObject runs at once and notes
 * the logger's serial. Readings between beginReadings and commitReadings run inside one
 * Database::Batch. On a server they are queued and sent BlockSize at a time as one EXECUTE BLOCK,
 * and the readings the procedure refused are added up and returned by commitReadings. The
 * full-size block statement is prepared once and reused; a shorter last block gets a statement
 * prepared for its own size.
 */
#include "store/ProcedureImportStore.h"

#include <QSqlError>
#include <utility>

int ProcedureImportStore::addObject(int deviceId, int objectNumber, const QString& name)
{
    StoredProc& p = m_store.FDSP_AddObiektTemp;
    p.setParam(0, deviceId);
    p.setParam(1, objectNumber);
    p.setParam(2, name);
    p.setParam(3, QString(QLatin1String("")));
    p.setParam(4, QString(QLatin1String("")));
    p.setParam(5, 0);
    p.execute();
    // The object key comes from the procedure's IDOBJ output and is returned to the caller.
    const int key = p.output(QStringLiteral("IDOBJ")).toInt();
    // The serial is noted only after setLogger gave a non-empty one, and is cut to 30 characters.
    if (!m_serialNumber.isEmpty())
        m_store.FDConnection1.exec(QStringLiteral("execute procedure P_REJESTRATOR_OBIEKTU(?, ?)"),
            { key, m_serialNumber.left(30) });
    return key;
}

void ProcedureImportStore::addMeasurement(
    int objectKey, const QDateTime& when, float celsius, int number)
{
    // Outside a batch, or on a local file, each reading is its own procedure call.
    if (m_batch && m_store.FDConnection1.location().isServer()) {
        m_pending.push_back({ objectKey, when, celsius, number });
        // Reaching exactly BlockSize sends the queue, so between calls it holds at most 63
        // readings.
        if (int(m_pending.size()) == BlockSize)
            sendBlock();
        return;
    }
    StoredProc& p = m_store.FDSP_AddWynik;
    p.setParam(0, objectKey);
    p.setParam(1, when);
    p.setParam(2, 0.0f);
    p.setParam(3, celsius);
    p.setParam(4, number);
    p.setParam(5, 0);
    p.setParam(6, 0);
    p.setParam(7, QString(QLatin1String("")));
    p.execute();
}

namespace {

// Each reading through the procedure in a block of its own, so that one refused reading is left
// out and counted while the others are stored, as with one call each.
QString blockStatement(int readings)
{
    QStringList inputs;
    QString body;
    for (int i = 0; i < readings; ++i) {
        inputs << QStringLiteral(
            "K%1 INTEGER = ?, T%1 TIMESTAMP = ?, C%1 FLOAT = ?, N%1 INTEGER = ?")
                      .arg(i);
        body += QStringLiteral("  BEGIN EXECUTE PROCEDURE P_WYNIKI_UI (:K%1, :T%1, 0, :C%1, :N%1, "
                               "0, 0, ''); WHEN ANY DO REFUSED = REFUSED + 1; END\n")
                    .arg(i);
    }
    return QStringLiteral("EXECUTE BLOCK (") + inputs.join(QStringLiteral(", "))
        + QStringLiteral(") RETURNS (REFUSED INTEGER) AS BEGIN\n  REFUSED = 0;\n") + body
        + QStringLiteral("  SUSPEND;\nEND");
}

}

void ProcedureImportStore::sendBlock()
{
    const int n = int(m_pending.size());
    if (n == 0)
        return;
    Database& db = m_store.FDConnection1;
    std::unique_ptr<QSqlQuery> shorter;
    QSqlQuery* q = m_block.get();
    // A new statement is prepared for a short last block, or for a full one when none is kept.
    // Only the full-size one is kept: 64 readings reuse m_block, while 10 readings get a statement
    // that is thrown away afterwards.
    if (n < BlockSize || !q) {
        auto prepared = std::make_unique<QSqlQuery>(db.connection());
        if (!prepared->prepare(blockStatement(n)))
            throw DatabaseError(prepared->lastError().text());
        q = prepared.get();
        if (n == BlockSize)
            m_block = std::move(prepared);
        else
            shorter = std::move(prepared);
    }
    QVariantList params;
    params.reserve(4 * n);
    for (const Pending& r : m_pending)
        params << r.objectKey << r.when << r.celsius << r.number;
    // The queue is emptied before executing, so commitReadings does not send the readings of a
    // failed block again.
    m_pending.clear();
    // Starting at n counts every reading as refused when the statement fails or returns no row.
    int refused = n;
    try {
        db.execPrepared(*q, params, [&](QSqlQuery& result) {
            if (result.next())
                refused = result.value(0).toInt();
        });
    } catch (const DatabaseError&) {
        // The statement is undone as a whole and its readings are left out; a lost link fails
        // the commit that follows.
        m_block.reset();
    }
    m_refused += refused;
}

void ProcedureImportStore::beginReadings()
{
    // Clears any queue, kept statement and count left from an earlier run, then opens the batch
    // that the readings share.
    m_pending.clear();
    m_block.reset();
    m_refused = 0;
    m_batch = std::make_unique<Database::Batch>(m_store.FDConnection1);
}

int ProcedureImportStore::commitReadings()
{
    // Without beginReadings no batch is open, so 0 refused is reported.
    if (!m_batch)
        return 0;
    sendBlock();
    // The kept statement is dropped before the commit, because it was prepared within this batch.
    m_block.reset();
    // Moving the batch out first leaves m_batch empty even when the commit throws, so a second
    // call returns 0.
    auto batch = std::move(m_batch);
    batch->commit();
    return std::exchange(m_refused, 0);
}
