#pragma once

#include <QString>
#include <QTemporaryDir>

// A copy of the freshly built, empty database in a temporary folder of its own.
class TestDatabase {
public:
    TestDatabase();
    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    static QString freshDatabasePath();

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};
