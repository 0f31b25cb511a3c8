/*
 * Runs a statement with named parameters through an FbCursor and keeps its rows in a ColumnTable,
 * fetching further chunks only when navigation, a search or fetchAll reaches past the rows already
 * read. Field indexes put the cursor's columns first and the calculated fields after them, so an
 * index at or above m_columnCount always means a calculated field. Edits go to a copy of the
 * current row until post() writes the changed columns with one UPDATE by key and then copies them
 * into the table. Views follow the data through the reset, append, remove and afterScroll signals,
 * each emitted after the state it announces is in place.
 */
#include "store/DataSet.h"

#include "store/FbCursor.h"

#include <QDateTime>
#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Replaces ":name" placeholders by "?" (outside quoted text) and lists the names in order.
QString positional(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size()
            && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (
                j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            // The loop's increment moves i to j, the first character after the name.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

DataSet::DataSet(Database& db, const QString& name, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
    setObjectName(name);
    // An open cursor holds a transaction, which would keep the connection from closing.
    m_db.addCloseHook(this, [this] { finishCursor(); });
}

DataSet::~DataSet()
{
    m_db.removeCloseHook(this);
    finishCursor();
}

void DataSet::setStatement(const QString& sql)
{
    m_sql = sql;
    QStringList names;
    // Only the names are wanted here; open() converts the statement again.
    positional(sql, &names);
    // A parameter named twice is one parameter, as the statement's author meant.
    QStringList unique;
    // Example: names ["A", "b", "a"] give unique ["A", "b"] and two empty parameter values.
    for (const QString& n : names) {
        bool seen = false;
        for (const QString& u : unique)
            seen = seen || u.compare(n, Qt::CaseInsensitive) == 0;
        if (!seen)
            unique.append(n);
    }
    m_paramNames = unique;
    m_params = QVector<QVariant>(unique.size());
}

void DataSet::setParam(int index, const QVariant& value)
{
    if (index < 0 || index >= m_params.size())
        throw DatabaseError(
            QStringLiteral("%1: parameter index %2 out of range").arg(name()).arg(index));
    m_params[index] = value;
}

void DataSet::setParam(const QString& paramName, const QVariant& value)
{
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames.at(i).compare(paramName, Qt::CaseInsensitive) == 0) {
            m_params[i] = value;
            return;
        }
    }
    // Unknown names throw instead of being ignored.
    throw DatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(name(), paramName));
}

QVariant DataSet::param(int index) const { return m_params.value(index); }

void DataSet::setUpdateTable(const QString& table, const QString& keyField)
{
    m_table = table.toUpper();
    m_keyField = keyField.toUpper();
    m_textWidths.clear();
    m_required.clear();
    m_textWidthsLoaded = false;
}

void DataSet::addCalculatedField(const QString& fieldName, Calculation calculation)
{
    m_calculated.append({ fieldName.toUpper(), std::move(calculation) });
}

void DataSet::open()
{
    emit aboutToReset();
    finishCursor();
    m_open = false;
    m_editing = false;
    m_data.clear();
    m_rowCount = 0;
    m_fields.clear();
    m_fieldIndex.clear();
    m_current = -1;
    m_eof = m_bof = true;

    // Calling failed never returns: it leaves the data set closed and announced as reset, then
    // throws.
    auto failed = [this](const QString& reason) {
        m_cursor.reset();
        emit reset();
        emit afterScroll();
        throw DatabaseError(reason);
    };
    if (m_sql.trimmed().isEmpty())
        failed(QStringLiteral("%1: the statement is empty").arg(name()));

    Database::BusyScope busy(m_db);
    QSqlDatabase db;
    try {
        db = m_db.connection(); // mends a broken server link first
    } catch (const DatabaseError& e) {
        failed(e.message());
    }
    if (!db.isOpen())
        failed(QStringLiteral("The database is not open."));
    QStringList names;
    QString sql = positional(m_sql, &names);
    QVariantList params;
    // One value is bound per occurrence, so a name used twice binds its value twice: ":a, :b, :A"
    // binds params [0], [1], [0]. The names come from the same statement as m_paramNames, so each
    // lookup finds its index.
    for (int i = 0; i < names.size(); ++i) {
        int p = 0;
        while (p < m_paramNames.size()
            && m_paramNames.at(p).compare(names.at(i), Qt::CaseInsensitive) != 0)
            ++p;
        params.append(m_params.value(p));
    }
    try {
        m_cursor = std::make_unique<FbCursor>(db);
        m_cursor->open(sql, params);
    } catch (const DatabaseError& e) {
        // A DatabaseError thrown by failText leaves through failed, which drops the half-opened
        // cursor.
        try {
            m_db.failText(e.message());
        } catch (const DatabaseError& noted) {
            failed(noted.message());
        }
    }

    m_fields = m_cursor->fieldNames();
    m_columnCount = int(m_fields.size());
    m_data.reset(m_cursor->types());
    // Calculated names were upper-cased when added, matching fieldIndex, which upper-cases the
    // name it looks up.
    for (const auto& calc : m_calculated)
        m_fields.append(calc.first);
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields.at(i), i);
    m_open = true;

    // While loading, fetchRows sends no append signals; the single reset below covers the first
    // chunk.
    m_loading = true;
    try {
        fetchRows(FetchChunk);
    } catch (...) {
        m_loading = false;
        m_open = false;
        m_data.clear();
        m_rowCount = 0;
        emit reset();
        emit afterScroll();
        throw;
    }
    m_loading = false;
    emit reset();
    // m_bof is still true from the reset above, so the first row is current with bof set.
    if (m_rowCount > 0) {
        m_current = 0;
        m_eof = false;
    }
    emit afterScroll();
}

void DataSet::close()
{
    // Closing a data set that is already closed sends no signals.
    if (!m_open && !m_cursor)
        return;
    emit aboutToReset();
    finishCursor();
    m_open = false;
    m_editing = false;
    m_data.clear();
    m_rowCount = 0;
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
}

void DataSet::finishCursor()
{
    // Ending the cursor also ends the read transaction it holds.
    m_cursor.reset();
}

int DataSet::fieldIndex(const QString& field) const
{
    return m_fieldIndex.value(field.toUpper(), -1);
}

bool DataSet::isCalculated(const QString& field) const
{
    int i = fieldIndex(field);
    return i >= m_columnCount;
}

bool DataSet::canFetchMore() const { return m_open && m_cursor && m_cursor->isOpen(); }

void DataSet::fetchRows(int count)
{
    if (!canFetchMore())
        return;
    // Rows are counted from the table after fetching, since fetch appends to m_data directly.
    const int first = m_rowCount;
    // The rows read before a failure are shown; the list ends there.
    std::exception_ptr failure;
    try {
        m_cursor->fetch(m_data, count);
    } catch (const DatabaseError& e) {
        failure
            = std::make_exception_ptr(DatabaseError(failureText(e.message(), m_db.databaseName())));
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the cursor is exhausted or failed it is dropped, and the table gives back its spare
    // room because no more rows will come.
    if (!m_cursor->isOpen()) {
        finishCursor();
        m_data.squeeze();
    }
    // Example: with 256 rows and 100 new ones, the signal announces rows 256 to 355 before
    // m_rowCount becomes 356.
    const int fetched = m_data.rowCount() - first;
    if (fetched > 0) {
        const bool announce = !m_loading;
        if (announce)
            emit aboutToAppendRows(first, first + fetched - 1);
        m_rowCount = m_data.rowCount();
        if (announce)
            emit rowsAppended();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DataSet::fetchMore(int count) { fetchRows(count); }

void DataSet::fetchAll()
{
    if (!canFetchMore())
        return;
    Database::BusyScope busy(m_db);
    // The int maximum reads to the end in one call, so all remaining rows arrive as one append.
    fetchRows(std::numeric_limits<int>::max());
}

bool DataSet::isEmpty() const { return m_rowCount == 0; }

// Leaving a row throws away its unposted edits.
void DataSet::moveTo(int r)
{
    if (m_editing)
        cancel();
    m_current = r;
}

void DataSet::setCurrentRow(int r)
{
    requireOpen();
    // Fetches chunk after chunk until the row exists or the cursor is done; a row that still
    // doesn't exist is ignored without a signal.
    while (r >= m_rowCount && canFetchMore())
        fetchMore();
    if (r < 0 || r >= m_rowCount || r == m_current)
        return;
    moveTo(r);
    m_bof = r == 0;
    m_eof = false;
    emit afterScroll();
}

void DataSet::first()
{
    requireOpen();
    m_bof = true;
    // On an empty data set bof and eof are both set and the current row stays -1.
    m_eof = m_rowCount == 0;
    if (m_rowCount > 0)
        moveTo(0);
    emit afterScroll();
}

void DataSet::next()
{
    requireOpen();
    // At the last fetched row, one more chunk is tried before eof is declared.
    if (m_current + 1 >= m_rowCount && canFetchMore())
        fetchMore();
    if (m_current + 1 < m_rowCount) {
        moveTo(m_current + 1);
        m_bof = false;
        m_eof = false;
        emit afterScroll();
    } else {
        // Reaching the end sets eof without moving and without afterScroll.
        m_eof = true;
    }
}

void DataSet::last()
{
    requireOpen();
    // Reads every row so the true last row is known.
    fetchAll();
    m_eof = true;
    m_bof = m_rowCount == 0;
    if (m_rowCount > 0)
        moveTo(m_rowCount - 1);
    emit afterScroll();
}

bool DataSet::locate(const QString& field, const QVariant& v)
{
    requireOpen();
    int f = fieldIndex(field);
    if (f < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name(), field));
    // The search starts at row 0 whatever the current row, fetching chunks as it goes; it compares
    // through value(), so calculated fields and unposted edits of the current row count.
    for (int r = 0;; ++r) {
        if (r >= m_rowCount) {
            if (!canFetchMore())
                return false;
            fetchMore();
            if (r >= m_rowCount)
                return false;
        }
        if (value(r, f) == v) {
            // A match on the current row returns true without afterScroll.
            if (r != m_current) {
                moveTo(r);
                m_bof = r == 0;
                m_eof = false;
                emit afterScroll();
            }
            return true;
        }
    }
}

QVariant DataSet::value(int r, int field) const
{
    if (r < 0 || r >= m_rowCount || field < 0 || field >= m_fields.size())
        return {};
    // Calculated fields are computed on every call and never stored.
    if (field >= m_columnCount)
        return m_calculated.at(field - m_columnCount).second(*this, r);
    // While editing, the current row reads the unposted values.
    if (m_editing && r == m_current)
        return m_editRow.at(field);
    return m_data.value(r, field);
}

double DataSet::number(int r, int field) const
{
    // Calculated fields and the edited row have no typed storage, so they go through QVariant and
    // copy ColumnTable::number's rules.
    if (field >= m_columnCount || (m_editing && r == m_current)) {
        const QVariant v = value(r, field);
        if (v.isNull() || !v.isValid())
            return std::nan("");
        if (v.metaType().id() == QMetaType::QDateTime) {
            const QDateTime t = v.toDateTime();
            // The date and time are read as UTC: 1970-01-02 00:00 gives 86400000.
            return double(QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch());
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : std::nan("");
    }
    return m_data.number(r, field);
}

QVariant DataSet::value(int r, const QString& field) const
{
    int f = fieldIndex(field);
    if (f < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name(), field));
    return value(r, f);
}

QVariant DataSet::fieldValue(const QString& field) const { return value(m_current, field); }

DataSet::State DataSet::state() const
{
    if (!m_open)
        return State::Inactive;
    return m_editing ? State::Edit : State::Browse;
}

void DataSet::requireOpen() const
{
    if (!m_open)
        throw DatabaseError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name()));
}

void DataSet::requireCurrent() const
{
    requireOpen();
    if (m_current < 0 || m_current >= m_rowCount)
        throw DatabaseError(
            QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name()));
    // Edits and deletes need an update table whose key field is among the fetched fields.
    if (m_table.isEmpty() || fieldIndex(m_keyField) < 0)
        throw DatabaseError(QStringLiteral("%1: no table and key to write to").arg(name()));
}

void DataSet::edit()
{
    requireCurrent();
    if (m_editing)
        return;
    // Only real columns are copied; calculated fields are never edited.
    m_editRow.resize(m_columnCount);
    for (int f = 0; f < m_columnCount; ++f)
        m_editRow[f] = m_data.value(m_current, f);
    // No column counts as changed until setFieldValue sets it.
    m_changed = QVector<bool>(m_columnCount, false);
    m_editing = true;
}

void DataSet::setFieldValue(const QString& field, const QVariant& v)
{
    if (!m_editing)
        throw DatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name()));
    int f = fieldIndex(field);
    if (f < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(name(), field));
    if (f >= m_columnCount)
        throw DatabaseError(QStringLiteral("%1: Field '%2' is calculated and cannot be modified")
                                .arg(name(), field));
    QVariant stored = v;
    int width = textWidth(m_fields.at(f));
    // Only strings are cut: with a width of 10, a 12-character string keeps its first 10
    // characters.
    if (width > 0 && v.typeId() == QMetaType::QString && v.toString().size() > width)
        stored = v.toString().left(width);
    m_editRow[f] = stored;
    m_changed[f] = true;
}

void DataSet::post()
{
    if (!m_editing)
        return;
    QStringList assignments;
    QVariantList params;
    // Only changed columns are written, in column order: NAME and QTY changed give "SET NAME = ?,
    // QTY = ?".
    for (int f = 0; f < m_columnCount; ++f) {
        if (!m_changed.at(f))
            continue;
        assignments.append(m_fields.at(f) + QStringLiteral(" = ?"));
        params.append(m_editRow.at(f));
    }
    // The check runs before anything is written, so a failure leaves the row in edit mode.
    for (int f = 0; f < m_columnCount; ++f) {
        // The driver would write 0 for an empty value bound to a NOT NULL column.
        if (m_changed.at(f) && m_editRow.at(f).isNull() && isRequired(m_fields.at(f)))
            throw DatabaseError(QStringLiteral("Field '%1' must have a value").arg(m_fields.at(f)));
    }
    if (!assignments.isEmpty()) {
        // The key comes from the stored row, not the edit copy, so a changed key still addresses
        // the row as it was read.
        params.append(m_data.value(m_current, fieldIndex(m_keyField)));
        // The limit lasts as long as this scope, covering only the UPDATE.
        Database::LockWaitLimit limit(m_db, Database::RowLockWaitMs);
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(m_table, assignments.join(QStringLiteral(", ")), m_keyField),
            params);
    }
    // The table changes only after the UPDATE returned; if exec throws, the edit copy and edit
    // mode remain.
    for (int f = 0; f < m_columnCount; ++f) {
        if (m_changed.at(f))
            m_data.setValue(m_current, f, m_editRow.at(f));
    }
    // With nothing changed no UPDATE is sent, but edit mode still ends and rowChanged is still
    // emitted.
    m_editing = false;
    emit rowChanged(m_current);
}

void DataSet::cancel() { m_editing = false; }

void DataSet::deleteCurrent()
{
    requireCurrent();
    m_editing = false;
    QVariant key = m_data.value(m_current, fieldIndex(m_keyField));
    // The row is deleted in the database before it leaves the table, so a failed DELETE keeps the
    // row shown.
    Database::LockWaitLimit limit(m_db, Database::RowLockWaitMs);
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, m_keyField), { key });
    int removed = m_current;
    emit aboutToRemoveRow(removed);
    m_data.removeRows({ removed });
    m_rowCount = m_data.rowCount();
    emit rowRemoved(removed);
    // When the last fetched row was removed, another chunk is tried so the following row can
    // become current.
    if (removed >= m_rowCount && canFetchMore())
        fetchMore();
    if (m_rowCount == 0) {
        m_current = -1;
        m_eof = m_bof = true;
    } else {
        // Example: with five rows, deleting row 4 while nothing more can be fetched leaves four
        // rows and makes row 3 current.
        m_current = removed < m_rowCount ? removed : m_rowCount - 1;
        m_bof = m_current == 0;
        m_eof = false;
    }
    emit afterScroll();
}

void DataSet::dropRows(const QVector<int>& rows, int current)
{
    requireOpen();
    m_editing = false;
    // Several rows go with one reset instead of a remove signal each.
    if (!rows.isEmpty()) {
        emit aboutToReset();
        m_data.removeRows(rows);
        m_rowCount = m_data.rowCount();
        emit reset();
    }
    // Example: three rows left and current 7 give current 2; a negative current gives 0.
    m_current = m_rowCount == 0 ? -1 : std::clamp(current, 0, m_rowCount - 1);
    m_bof = m_current <= 0;
    // eof needs both the last fetched row and a finished cursor.
    m_eof = m_rowCount == 0 || (m_current == m_rowCount - 1 && !canFetchMore());
    emit afterScroll();
}

void DataSet::loadTextWidths() const
{
    // The flag is set before querying, so a query that throws is not repeated by later calls, and
    // without an update table nothing is loaded.
    m_textWidthsLoaded = true;
    if (m_table.isEmpty())
        return;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("select trim(rf.rdb$field_name), f.rdb$character_length, "
                       "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) from rdb$relation_fields rf "
                       "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                       "where rf.rdb$relation_name = ?"));
    q.bindValue(0, m_table);
    if (!q.exec())
        throw DatabaseError(errorText(q.lastError()));
    // Columns without a character length (non-text) get no width, so textWidth returns 0 for them;
    // the NOT NULL flag is taken from the column, else from its domain.
    while (q.next()) {
        QString column = q.value(0).toString().trimmed().toUpper();
        if (!q.value(1).isNull())
            m_textWidths.insert(column, q.value(1).toInt());
        if (q.value(2).toInt() != 0)
            m_required.insert(column);
    }
}

bool DataSet::isRequired(const QString& field) const
{
    // Widths and required columns are read once per update table; setUpdateTable clears them.
    if (!m_textWidthsLoaded)
        loadTextWidths();
    return m_required.contains(field.toUpper());
}

int DataSet::textWidth(const QString& field) const
{
    if (!m_textWidthsLoaded)
        loadTextWidths();
    return m_textWidths.value(field.toUpper(), 0);
}
