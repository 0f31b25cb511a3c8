/*
 * Reads, writes and clears an object's pair of optional temperature limits in LIMITY, and resolves
 * a user's object number or THUL name to an object key. Two helpers map nullable columns to empty
 * optionals and back, so a missing limit is stored as NULL.
 */
#include "store/ObjectLimits.h"

#include <QSqlQuery>

namespace ObjectLimits {

namespace {
    std::optional<double> optionalValue(const QVariant& v)
    {
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    }

    QVariant variant(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
}

TemperatureLimits read(Database& db, int objectKey)
{
    TemperatureLimits limits;
    db.exec(QStringLiteral("select DOLNY, GORNY from LIMITY where IDOB = ?"), { objectKey },
        [&limits](QSqlQuery& q) {
            // Only the first row is read; with no row the limits stay default-constructed.
            if (!q.next())
                return;
            limits.lower = optionalValue(q.value(0));
            limits.upper = optionalValue(q.value(1));
        });
    return limits;
}

void write(Database& db, int objectKey, const TemperatureLimits& limits)
{
    // The order check needs both limits; with one of them absent any value passes, so a lower
    // limit of 5 with no upper limit is stored.
    if (limits.lower && limits.upper && *limits.lower > *limits.upper)
        throw ThulError(
            QStringLiteral("The lower limit (%1 °C) lies above the upper limit (%2 °C).")
                .arg(*limits.lower)
                .arg(*limits.upper));
    // Clearing both limits deletes the row rather than storing two NULLs, so an object without
    // limits keeps no row.
    if (limits.isEmpty()) {
        db.exec(QStringLiteral("delete from LIMITY where IDOB = ?"), { objectKey });
        return;
    }
    // "update or insert ... matching (IDOB)" updates the object's existing row or adds one, so a
    // repeated write never makes a second row.
    db.exec(QStringLiteral("update or insert into LIMITY (IDOB, DOLNY, GORNY) values (?, ?, ?) "
                           "matching (IDOB)"),
        { objectKey, variant(limits.lower), variant(limits.upper) });
}

int findObject(Database& db, int deviceId, const QString& numberOrName)
{
    QList<int> keys;
    auto collect = [&keys](QSqlQuery& q) {
        while (q.next())
            keys << q.value(0).toInt();
    };
    // Text such as " 12 " is tried first as object number 12. If it is not a number, or the number
    // matches nothing, the trimmed text is compared with NAZWA_DEV, so a name made only of digits
    // is still found by name when no number matches.
    bool isNumber = false;
    int number = numberOrName.trimmed().toInt(&isNumber);
    if (isNumber)
        db.exec(QStringLiteral("select IDOB from OBIEKTY where IDDEV = ? and IDO_INDEV = ?"),
            { deviceId, number }, collect);
    if (keys.isEmpty())
        db.exec(QStringLiteral("select IDOB from OBIEKTY where IDDEV = ? and trim(NAZWA_DEV) = ?"),
            { deviceId, numberOrName.trimmed() }, collect);
    if (keys.isEmpty())
        throw ThulError(QStringLiteral("No object \"%1\": give the logger's object number or its "
                                       "THUL name.")
                            .arg(numberOrName));
    // Several keys can only come from one lookup, because the name lookup runs only when the
    // number lookup found none.
    if (keys.size() > 1)
        throw ThulError(
            QStringLiteral("%1 objects are named \"%2\": give the logger's object number instead.")
                .arg(keys.size())
                .arg(numberOrName));
    return keys.first();
}

} // namespace ObjectLimits
