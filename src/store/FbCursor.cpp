/*
 * Reads query results through Firebird's C client calls on the attachment that the Qt QIBASE
 * driver already holds, writing them straight into ColumnTable columns. open starts a read-only,
 * read-committed transaction, prepares the statement, binds its own buffers for every output
 * column, converts each parameter to a type the engine accepts, then executes. fetch copies rows
 * from those buffers into the table until it reaches the count or the end, and at the end it
 * closes the statement and transaction itself. Private owns the handles and buffers; any failure
 * ends both and throws DatabaseError with the engine's text.
 */
#include "store/FbCursor.h"

#include "store/Database.h"

#include <QDateTime>
#include <QSqlDriver>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ibase.h>

namespace {

// Joins every message of a status vector, one per line; fb_interpret moves p past each message it
// formats and returns 0 when none is left.
QString statusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromUtf8(buffer);
    }
    return text;
}

// A status vector reports an error when its first entry is isc_arg_gds (1) and the code after it
// is non-zero.
bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

// An XSQLDA lives in a byte buffer sized by XSQLDA_LENGTH; at least one slot is kept, so da()
// always points at a valid header. resize zeroes the buffer, so the statement must be described
// again after it.
struct Sqlda {
    explicit Sqlda(int n) { resize(n); }
    void resize(int n)
    {
        bytes.assign(XSQLDA_LENGTH(std::max(n, 1)), 0);
        da()->version = SQLDA_VERSION1;
        da()->sqln = ISC_SHORT(std::max(n, 1));
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(bytes.data()); }
    std::vector<char> bytes;
};

constexpr ISC_SHORT NullFlag = 1;

}

struct FbCursor::Private {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    ISC_STATUS_ARRAY status {};
    Sqlda out { 16 };
    Sqlda in { 4 };
    // Storage behind sqldata and sqlind of each output and input variable; the XSQLVARs point into
    // these, and they are refilled only in open, before execute.
    std::vector<std::vector<char>> outData;
    std::vector<ISC_SHORT> outNull;
    std::vector<QByteArray> inData;
    std::vector<ISC_SHORT> inNull;
    bool open = false;

    [[noreturn]] void fail(const QString& what)
    {
        const QString engine = statusText(status);
        // The text is read first; end() reports into its own array, so it cannot overwrite the
        // failure.
        end();
        throw DatabaseError(engine.isEmpty() ? what : what + QLatin1Char('\n') + engine);
    }

    void end()
    {
        ISC_STATUS_ARRAY ignored;
        if (stmt)
            isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
        stmt = 0;
        // When commit fails, rollback still releases the transaction handle.
        if (tr && isc_commit_transaction(ignored, &tr))
            isc_rollback_transaction(ignored, &tr);
        tr = 0;
        open = false;
    }
};

FbCursor::FbCursor(const QSqlDatabase& db)
    : d(std::make_unique<Private>())
{
    // The Firebird driver hands out its attachment handle as a plain number.
    const QVariant handle = db.isOpen() && db.driver() && db.driverName() == QLatin1String("QIBASE")
        ? db.driver()->handle()
        : QVariant();
    // The handle is copied raw out of the variant, so its type must have exactly the size of
    // isc_db_handle; otherwise the connection counts as not open.
    if (!handle.isValid() || handle.metaType().sizeOf() != qsizetype(sizeof(isc_db_handle)))
        throw DatabaseError(QStringLiteral("The database is not open."));
    d->db = *static_cast<const isc_db_handle*>(handle.constData());
}

FbCursor::~FbCursor() { close(); }

bool FbCursor::isOpen() const { return d->open; }

void FbCursor::close() { d->end(); }

void FbCursor::open(const QString& sql, const QVariantList& params)
{
    close();
    m_names.clear();
    m_types.clear();
    // Read-only and read committed with record versions and no wait: a row that another
    // transaction is changing is read in its last committed version instead of blocking.
    static const char tpb[] = { isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
        isc_tpb_rec_version, isc_tpb_nowait };
    if (isc_start_transaction(d->status, &d->tr, 1, &d->db, short(sizeof tpb), tpb))
        d->fail(QStringLiteral("Could not start a transaction"));
    if (isc_dsql_allocate_statement(d->status, &d->db, &d->stmt))
        d->fail(QStringLiteral("Could not allocate a statement"));
    const QByteArray text = sql.toUtf8();
    XSQLDA* out = d->out.da();
    if (isc_dsql_prepare(d->status, &d->tr, &d->stmt, 0, text.constData(), SQL_DIALECT_V6, out))
        d->fail(QStringLiteral("Could not prepare statement"));
    // Prepare describes into the first 16 slots; a result with more columns resizes the descriptor
    // and describes it again, because sqld gives the true column count.
    if (out->sqld > out->sqln) {
        d->out.resize(out->sqld);
        out = d->out.da();
        if (isc_dsql_describe(d->status, &d->stmt, SQL_DIALECT_V6, out))
            d->fail(QStringLiteral("Could not describe statement"));
    }

    // Output buffers, with every column nullable and numbers with a scale read as doubles.
    const int columns = out->sqld;
    d->outData.assign(size_t(columns), {});
    d->outNull.assign(size_t(columns), 0);
    for (int i = 0; i < columns; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        // The low bit of sqltype only says whether the column may be null, so it is masked off
        // before the type is checked.
        const int type = v.sqltype & ~1;
        const QString name = QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
        ColumnTable::Type t;
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A scaled integer such as NUMERIC(9,2) is requested as a double, and the engine
            // converts it: a stored 1234 with scale -2 arrives as 12.34.
            if (v.sqlscale != 0) {
                v.sqltype = SQL_DOUBLE;
                v.sqllen = sizeof(double);
                v.sqlscale = 0;
                t = ColumnTable::Type::Double;
            } else {
                t = type == SQL_INT64 ? ColumnTable::Type::BigInt : ColumnTable::Type::Integer;
            }
            break;
        case SQL_BOOLEAN:
            t = ColumnTable::Type::Integer;
            break;
        case SQL_FLOAT:
            t = ColumnTable::Type::Float;
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            t = ColumnTable::Type::Double;
            break;
        case SQL_TIMESTAMP:
            t = ColumnTable::Type::Timestamp;
            break;
        case SQL_TYPE_DATE:
            t = ColumnTable::Type::Date;
            break;
        case SQL_TYPE_TIME:
            t = ColumnTable::Type::Time;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            t = ColumnTable::Type::Text;
            break;
        default:
            d->fail(QStringLiteral("The column %1 has a type that a list cannot show").arg(name));
        }
        // Every column gets a null indicator. The two extra bytes hold the length prefix that
        // comes before the sqllen characters of a VARYING value.
        v.sqltype = ISC_SHORT((v.sqltype & ~1) | NullFlag);
        d->outData[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
        v.sqldata = d->outData[size_t(i)].data();
        v.sqlind = &d->outNull[size_t(i)];
        m_names.append(name);
        m_types.append(t);
    }

    // Parameters in the types the statement asks for.
    XSQLDA* in = d->in.da();
    if (isc_dsql_describe_bind(d->status, &d->stmt, SQL_DIALECT_V6, in))
        d->fail(QStringLiteral("Could not describe parameters"));
    if (in->sqld > in->sqln) {
        d->in.resize(in->sqld);
        in = d->in.da();
        if (isc_dsql_describe_bind(d->status, &d->stmt, SQL_DIALECT_V6, in))
            d->fail(QStringLiteral("Could not describe parameters"));
    }
    // The number of "?" marks must equal the number of values: two placeholders with three values
    // fail here, before anything is bound.
    if (in->sqld != params.size())
        d->fail(QStringLiteral("The statement has %1 parameters, %2 given")
                    .arg(in->sqld)
                    .arg(params.size()));
    d->inData.assign(size_t(in->sqld), {});
    d->inNull.assign(size_t(in->sqld), 0);
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        const QVariant& p = params.at(i);
        QByteArray& data = d->inData[size_t(i)];
        v.sqlind = &d->inNull[size_t(i)];
        // A null value keeps the described type and only sets the indicator to -1; the zeroed
        // buffer still gives sqldata a valid address.
        if (p.isNull()) {
            d->inNull[size_t(i)] = -1;
            v.sqltype = ISC_SHORT((v.sqltype & ~1) | NullFlag);
            data.fill(0, v.sqllen + 2);
            v.sqldata = data.data();
            continue;
        }
        // Replaces the described type with the one the value is sent in, and the engine converts
        // it to the column's type; data owns the bytes, so sqldata stays valid until execute.
        auto put = [&](ISC_SHORT type, const void* bytes, int size) {
            v.sqltype = ISC_SHORT(type | NullFlag);
            v.sqlscale = 0;
            v.sqllen = ISC_SHORT(size);
            data = QByteArray(static_cast<const char*>(bytes), size);
            v.sqldata = data.data();
        };
        switch (v.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_BOOLEAN:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            // Doubles, floats, scaled columns and floating-point columns are sent as double; any
            // other number goes as a 64-bit integer, so 7 bound to an INTEGER column is sent as
            // INT64 7.
            if (p.typeId() == QMetaType::Double || p.typeId() == QMetaType::Float || v.sqlscale != 0
                || (v.sqltype & ~1) == SQL_FLOAT || (v.sqltype & ~1) == SQL_DOUBLE) {
                const double x = p.toDouble();
                put(SQL_DOUBLE, &x, sizeof x);
            } else {
                const ISC_INT64 x = p.toLongLong();
                put(SQL_INT64, &x, sizeof x);
            }
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            // A date alone is sent as its midnight and a time alone on 17 Nov 1858, so every date
            // or time parameter goes as one TIMESTAMP.
            const QDateTime t = p.typeId() == QMetaType::QDate ? QDateTime(p.toDate(), QTime(0, 0))
                : p.typeId() == QMetaType::QTime ? QDateTime(QDate(1858, 11, 17), p.toTime())
                                                 : p.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = ISC_DATE(t.date().toJulianDay() - ColumnTable::JulianDayOfDayZero);
            // The engine counts time in ten-thousandths of a second: 09:30:00 is 34,200,000 ms,
            // which becomes 342,000,000 units.
            ts.timestamp_time = ISC_TIME(t.time().msecsSinceStartOfDay()) * 10;
            put(SQL_TIMESTAMP, &ts, sizeof ts);
            break;
        }
        default: {
            // Any other parameter, text included, goes as fixed-length UTF-8 text of exactly its
            // byte length.
            const QByteArray utf8 = p.toString().toUtf8();
            put(SQL_TEXT, utf8.constData(), int(utf8.size()));
            break;
        }
        }
    }

    if (isc_dsql_execute(d->status, &d->tr, &d->stmt, SQL_DIALECT_V6, in->sqld ? in : nullptr))
        d->fail(QStringLiteral("Could not execute query"));
    d->open = true;
}

QString FbCursor::plan() const
{
    if (!d->stmt)
        return {};
    // The reply is the item byte, then a two-byte little-endian length read with isc_vax_integer,
    // then the plan text; the length is clamped so that reading stays inside the buffer.
    static const char items[] = { isc_info_sql_get_plan };
    std::vector<char> buffer(4096);
    ISC_STATUS_ARRAY status;
    if (isc_dsql_sql_info(
            status, &d->stmt, short(sizeof items), items, short(buffer.size()), buffer.data())
        || buffer[0] != isc_info_sql_get_plan)
        return {};
    const int length = int(isc_vax_integer(buffer.data() + 1, 2));
    return QString::fromUtf8(buffer.data() + 3, std::min(length, int(buffer.size()) - 3)).trimmed();
}

int FbCursor::fetch(ColumnTable& table, int count)
{
    if (!d->open)
        return 0;
    XSQLDA* out = d->out.da();
    const int columns = out->sqld;
    int fetched = 0;
    while (fetched < count) {
        const ISC_STATUS rc = isc_dsql_fetch(d->status, &d->stmt, SQL_DIALECT_V6, out);
        // 100 is the engine's end-of-cursor code; the cursor then commits and closes, and the rows
        // fetched so far are returned.
        if (rc == 100) {
            d->end();
            break;
        }
        if (rc != 0 || failed(d->status))
            d->fail(QStringLiteral("Could not fetch next item"));
        for (int c = 0; c < columns; ++c) {
            const XSQLVAR& v = out->sqlvar[c];
            // A negative indicator marks NULL, and then the buffer holds no value.
            if (*v.sqlind < 0) {
                table.appendNull(c);
                continue;
            }
            const char* p = v.sqldata;
            switch (v.sqltype & ~1) {
            case SQL_SHORT: {
                ISC_SHORT x;
                std::memcpy(&x, p, sizeof x);
                table.appendInt(c, x);
                break;
            }
            case SQL_LONG: {
                ISC_LONG x;
                std::memcpy(&x, p, sizeof x);
                table.appendInt(c, x);
                break;
            }
            case SQL_INT64: {
                ISC_INT64 x;
                std::memcpy(&x, p, sizeof x);
                table.appendInt(c, x);
                break;
            }
            case SQL_BOOLEAN:
                table.appendInt(c, *p ? 1 : 0);
                break;
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, sizeof x);
                table.appendFloat(c, x);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, p, sizeof x);
                table.appendDouble(c, x);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, p, sizeof x);
                table.appendTimestamp(c, x.timestamp_date, x.timestamp_time);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, p, sizeof x);
                table.appendInt(c, quint32(x));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, p, sizeof x);
                table.appendInt(c, x);
                break;
            }
            case SQL_VARYING: {
                ISC_USHORT length;
                std::memcpy(&length, p, sizeof length);
                // A VARYING buffer starts with its length in two bytes, and only that many of the
                // bytes after it belong to the value.
                table.appendText(c, QByteArrayView(p + 2, length));
                break;
            }
            case SQL_TEXT: {
                // Fixed width: the padding is not part of the value.
                qsizetype length = v.sqllen;
                while (length > 0 && p[length - 1] == ' ')
                    --length;
                table.appendText(c, QByteArrayView(p, length));
                break;
            }
            }
        }
        table.endRow();
        ++fetched;
    }
    return fetched;
}
