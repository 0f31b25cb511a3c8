#include "store/MeasurementLists.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <vector>

MeasurementLists::MeasurementLists(MeasurementStore& store)
    : m_store(store)
{
    QObject::connect(&m_store.FDQObiekty, &DataSet::afterScroll, &m_store.FDQObiekty,
        [this] { FDQObiektyAfterScroll(); });
}

void MeasurementLists::FDQObiektyAfterScroll()
{
    // The result list follows the current object; a failed open of the objects re-reads nothing.
    if (m_store.FDQObiekty.isOpen())
        RefreshResults(QString());
}

namespace {
// Closes the list, builds its statement with the clause given or else the one in force, opens it
// for the key and only then makes the clause the one in force.
void reopen(DataSet& ds, const QString& plain, const QString& sorted, QString& inForce,
    const QString& SortClause, const QVariant& key)
{
    ds.close();
    ds.clearStatement();
    QString clause = SortClause.isEmpty() ? inForce : SortClause;
    ds.setStatement(clause.isEmpty() ? plain : sorted + clause);
    ds.setParam(0, key);
    ds.open();
    inForce = clause;
}
}

void MeasurementLists::RefreshObjects(const QString& SortClause)
{
    reopen(m_store.FDQObiekty, MeasurementStore::ObjectsStatement,
        MeasurementStore::ObjectsSortedStatement, LastSortString[0], SortClause,
        m_store.currentDeviceId());
    RefreshResults(QString());
}

void MeasurementLists::RefreshResults(const QString& SortClause)
{
    QVariant object = m_store.FDQObiekty.fieldValue(QStringLiteral("IDOB"));
    reopen(m_store.FDQWyniki, MeasurementStore::ResultsStatement,
        MeasurementStore::ResultsSortedStatement, LastSortString[2], SortClause,
        object.isValid() ? object.toInt() : 0);
}

QString MeasurementLists::sortClause(const QString& field, bool ascending)
{
    return field + (ascending ? QStringLiteral(" asc ") : QStringLiteral(" desc "));
}

bool MeasurementLists::jvdbGrHobjectsUserSort(const QString& field, bool ascending)
{
    if (field == ObjectMarkField)
        return false;
    RefreshObjects(sortClause(field, ascending));
    return true;
}

bool MeasurementLists::jvdbWynikiUserSort(const QString& field, bool ascending)
{
    if (field == ResultMarkField)
        return false;
    RefreshResults(sortClause(field, ascending));
    return true;
}

void MeasurementLists::JvDBUGTempObjectsTitleBtnClick(int column)
{
    if (column != 0)
        return;
    StoredProc& p = m_store.FDSP_SelectObj;
    p.setParam(0, m_store.currentDeviceId());
    p.setParam(1, FlSelect_OT ? 1 : 0);
    p.execute();
    RefreshObjects(QString());
    // Only after the refresh: a failure sends the same value again next time.
    FlSelect_OT = !FlSelect_OT;
}

void MeasurementLists::JvDBUGTemp_detailsTitleBtnClick(int column)
{
    if (column != 0)
        return;
    QVariant object = m_store.FDQWyniki.fieldValue(QStringLiteral("IDOB"));
    StoredProc& p = m_store.FDSP_SelectWyn;
    p.setParam(0, object.isValid() ? object.toInt() : 0);
    p.setParam(1, FlSelect_WT ? 1 : 0);
    p.execute();
    RefreshResults(QString());
    FlSelect_WT = !FlSelect_WT;
}

void MeasurementLists::toggleMark(DataSet& ds, const QString& field)
{
    QVariant mark = ds.fieldValue(field);
    ds.edit();
    ds.setFieldValue(field, 1 - (mark.isNull() ? 0 : mark.toInt()));
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
}

void MeasurementLists::toggleObjectMark() { toggleMark(m_store.FDQObiekty, ObjectMarkField); }

void MeasurementLists::toggleResultMark() { toggleMark(m_store.FDQWyniki, ResultMarkField); }

void MeasurementLists::btnSelectDateClick(const QDate& from, const QDate& to)
{
    StoredProc& p = m_store.FDSP_Markdate;
    p.setParam(0, from);
    p.setParam(1, to.addDays(1));
    p.execute();
    RefreshObjects(QString());
}

bool MeasurementLists::hasCurrentObject() const
{
    const DataSet& ds = m_store.FDQObiekty;
    return ds.isOpen() && ds.currentRow() >= 0;
}

QString MeasurementLists::currentObjectName() const
{
    return m_store.FDQObiekty.fieldValue(QStringLiteral("NAZWA_LONG")).toString();
}

void MeasurementLists::renameCurrentObject(const QString& name)
{
    DataSet& ds = m_store.FDQObiekty;
    ds.edit();
    // Empty stays empty text, never NULL: the user's name is what was typed.
    ds.setFieldValue(
        QStringLiteral("NAZWA_LONG"), name.isNull() ? QString(QLatin1String("")) : name);
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
}

namespace {

struct KeyMark {
    qint64 key;
    bool marked;
};

// Keys of the list that follow each other among all its keys, every one marked.
struct KeyRange {
    qint64 first = 0;
    qint64 last = 0;
    QVector<qint64> keys;
};

// Long runs of marked keys go by range: results stored together have neighbouring keys, and a
// range costs the engine far less than the same keys one by one.
std::pair<QVector<KeyRange>, QVector<qint64>> markedRuns(std::vector<KeyMark> entries)
{
    constexpr size_t MinRun = 8;
    std::sort(entries.begin(), entries.end(),
        [](const KeyMark& a, const KeyMark& b) { return a.key < b.key; });
    QVector<KeyRange> ranges;
    QVector<qint64> singles;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].marked)
            continue;
        size_t j = i;
        while (j + 1 < entries.size() && entries[j + 1].marked)
            ++j;
        if (j - i + 1 >= MinRun) {
            KeyRange range { entries[i].key, entries[j].key, {} };
            range.keys.reserve(qsizetype(j - i + 1));
            for (size_t k = i; k <= j; ++k)
                range.keys.append(entries[k].key);
            ranges.append(std::move(range));
        } else {
            for (size_t k = i; k <= j; ++k)
                singles.append(entries[k].key);
        }
        i = j;
    }
    return { ranges, singles };
}

// All in one transaction: false, with nothing deleted, when a range takes other rows than the
// list's; a refused row throws, with nothing deleted either.
bool deleteByKeys(DataSet& ds, const QVector<KeyRange>& ranges, const QVector<qint64>& keys,
    int total, const MeasurementLists::Progress& progress)
{
    Database& db = ds.database();
    Database::Batch batch(db);
    int done = 0;
    if (!ranges.isEmpty()) {
        QSqlQuery q(db.connection());
        if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 BETWEEN ? AND ?")
                           .arg(ds.updateTable(), ds.keyField())))
            throw DatabaseError(errorText(q.lastError()));
        for (const KeyRange& range : ranges) {
            int affected = -1;
            db.execPrepared(q, { range.first, range.last },
                [&affected](QSqlQuery& r) { affected = r.numRowsAffected(); });
            if (affected != range.keys.size())
                return false;
            done += int(range.keys.size());
            if (progress)
                progress(done, total);
        }
    }
    if (!keys.isEmpty()) {
        // A block of keys a statement: a statement a row costs a round trip each.
        constexpr int Block = 500;
        QString sql
            = QStringLiteral("DELETE FROM %1 WHERE %2 IN (?").arg(ds.updateTable(), ds.keyField());
        sql += QStringLiteral(",?").repeated(Block - 1) + QLatin1Char(')');
        QSqlQuery q(db.connection());
        if (!q.prepare(sql))
            throw DatabaseError(errorText(q.lastError()));
        const int count = int(keys.size());
        QVariantList params;
        for (int i = 0; i < count; i += Block) {
            params.clear();
            // The last block repeats its last key where it runs short.
            for (int j = 0; j < Block; ++j)
                params.append(keys.at(std::min(i + j, count - 1)));
            db.execPrepared(q, params);
            done += std::min(Block, count - i);
            if (progress)
                progress(done, total);
        }
        q.finish();
    }
    batch.commit();
    return true;
}

}

void MeasurementLists::deleteMarkedResults(const Progress& progress)
{
    DataSet& ds = m_store.FDQWyniki;
    if (!ds.isOpen())
        return;
    Database& db = m_store.FDConnection1;
    Database::BusyScope busy(db);
    // The marks as the list holds them, every row read: the rows that go are the marked rows of
    // the list, as if it were walked from its first row past its end.
    ds.fetchAll();
    const int fMark = ds.fieldIndex(ResultMarkField);
    const int fKey = ds.fieldIndex(ds.keyField());
    if (fMark < 0 || fKey < 0)
        throw DatabaseError(QStringLiteral("%1: no mark or key to delete by").arg(ds.name()));
    QVector<int> rows;
    std::vector<KeyMark> entries;
    entries.reserve(size_t(ds.rowCount()));
    for (int r = 0; r < ds.rowCount(); ++r) {
        const QVariant mark = ds.value(r, fMark);
        const bool marked = !mark.isNull() && mark.toInt() >= 1;
        if (marked)
            rows.append(r);
        entries.push_back({ ds.value(r, fKey).toLongLong(), marked });
    }
    if (!rows.isEmpty()) {
        const auto [ranges, singles] = markedRuns(std::move(entries));
        const int total = int(rows.size());
        // A range that takes a row the list does not hold (another object's, one stored since
        // the list was read) undoes everything; then every marked row goes by its key.
        if (!deleteByKeys(ds, ranges, singles, total, progress)) {
            QVector<qint64> keys = singles;
            for (const KeyRange& range : ranges)
                keys += range.keys;
            if (!deleteByKeys(ds, {}, keys, total, progress))
                throw DatabaseError(
                    QStringLiteral("%1: the marked rows could not be deleted").arg(ds.name()));
        }
    }
    ds.dropRows(rows, std::numeric_limits<int>::max());
}

void MeasurementLists::deleteCurrentObject()
{
    DataSet& objects = m_store.FDQObiekty;
    if (!hasCurrentObject())
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                .arg(objects.name()));
    // All results of the object in one committed statement rather than one commit per row: the
    // same rows go, results before their object, without minutes of waiting on a large object.
    m_store.FDConnection1.exec(QStringLiteral("DELETE FROM WYNIKI WHERE IDOB = ?"),
        { objects.fieldValue(QStringLiteral("IDOB")) });
    try {
        objects.deleteCurrent();
    } catch (...) {
        RefreshResults(QString());
        throw;
    }
}
