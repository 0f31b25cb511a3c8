#pragma once

#include "store/Database.h"

#include <QSqlQuery>
#include <QVariantList>

// Reads one value through a second connection, to see what the first one has committed.
inline QVariant peerValue(const Database& peer, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(peer.connection());
    q.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

inline int peerInt(const Database& peer, const QString& sql, const QVariantList& params = {})
{
    QVariant v = peerValue(peer, sql, params);
    return v.isValid() ? v.toInt() : -1;
}
