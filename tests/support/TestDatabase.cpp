#include "support/TestDatabase.h"

#include <QFile>

QString TestDatabase::freshDatabasePath()
{
    return QStringLiteral(THUL_FRESH_DB);
}

TestDatabase::TestDatabase()
{
    if (!m_dir.isValid())
        return;
    m_path = m_dir.filePath(QStringLiteral("VKDBASE.fb"));
    m_valid = QFile::copy(freshDatabasePath(), m_path);
    if (m_valid)
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}
